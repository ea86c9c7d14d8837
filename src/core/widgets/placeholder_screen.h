#pragma once

#include <QString>
#include <QWidget>
#include <functional>

// Stands in for a screen that is not built yet: shows its title, in its own app bar unless it
// is embedded in the main shell.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
  public:
    // `objectName` is the real screen's ("familyListScreen"); `onBack` is the app bar's back
    // action (no back arrow without it).
    PlaceholderScreen(const QString& objectName, const QString& title, bool embedded,
                      std::function<void()> onBack = {}, QWidget* parent = nullptr);

    bool embedded() const { return embedded_; }
    QString title() const { return title_; }

  private:
    QString title_;
    bool embedded_;
};
