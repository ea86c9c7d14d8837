#pragma once

#include <QWidget>

#include "platform/providers/providers.h"

class ScreenActionRunner;

// The root view: the application frame (theme, locale, layout direction) around the router's
// view. Holds no state; the container belongs to the entry routine and outlives it.
class Korvane : public QWidget {
    Q_OBJECT
  public:
    explicit Korvane(vprov::ProviderContainer& container, QWidget* parent = nullptr);

  protected:
    bool event(QEvent* event) override;

  private:
    void lookForOutsideChanges();

    vprov::ProviderContainer& container_;
    ScreenActionRunner* actions_;
};
