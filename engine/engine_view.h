#pragma once

#include <QPointer>
#include <QWidget>

namespace vengine {

// The engine's view: the widget the host embeds, holding the app module's root widget.
class EngineView : public QWidget {
    Q_OBJECT
  public:
    explicit EngineView(QWidget* parent = nullptr);

    // Takes ownership; a root set before is deleted.
    void setRootWidget(QWidget* root);
    QWidget* rootWidget() const { return root_; }

    // Draws one complete frame now: on screen when the view is visible, otherwise into an
    // offscreen image (which lays out, polishes and paints the whole tree), so that the first
    // frame exists before the window is shown.
    void drawFrame();

  private:
    QPointer<QWidget> root_;
};

}  // namespace vengine
