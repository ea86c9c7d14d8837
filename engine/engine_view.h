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

    // Draws one frame now: on screen when the view is visible; while it is hidden (the first
    // frame, before the window is shown) by polishing and laying out the whole tree.
    void drawFrame();

  private:
    static void prepare(QWidget* widget);

    QPointer<QWidget> root_;
};

}  // namespace vengine
