#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

#include "engine/project_settings.h"
#include "engine/view_controller.h"

// The application's top-level window: holds the engine's view as its only content and shows
// itself only once the engine has drawn the first frame.
class HostWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HostWindow(vengine::ProjectSettings project);
    ~HostWindow() override;

    // Creates the window hidden, then the engine and its view inside it; false when the window,
    // the engine or the view cannot be made. The window keeps `origin` and `size` where they fit
    // the screen's work area, and is otherwise moved and shrunk into it.
    bool open(const QString& title, const QPoint& origin, const QSize& size);

    vengine::Engine* engine() const;

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool onWindowCreated();
    void placeInWorkArea(const QPoint& origin, const QSize& size);
    void onWindowDestroying();
    void attachContent(QWidget* content);
    void reveal();

    vengine::ProjectSettings project_;
    std::unique_ptr<vengine::ViewController> controller_;
    bool frameKnown_ = false;
};
