/*
 * Dims the window behind a dialog and turns a press on that dimming into the dialog's rejection.
 * closeOnPressOutside makes the dialog non-modal and builds a DialogBarrier child that covers the
 * whole window of the dialog's parent. The barrier follows that window's resizes through an event
 * filter, swallows mouse, wheel, key and shortcut input, and holds the window's focus. When the
 * dialog finishes or is destroyed, lift hides the barrier, schedules it for deletion and gives
 * focus back to the widget that had it before.
 */
#include "src/core/widgets/dialog_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "src/core/theme/app_colors.h"

namespace {

class DialogBarrier : public QWidget {
  public:
    DialogBarrier(QDialog* dialog, QWidget* window)
        : QWidget(window), dialog_(dialog), returnFocus_(window->focusWidget()) {
        setObjectName(QStringLiteral("dialogBarrier"));
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        window->installEventFilter(this);
        // Covers the window's whole rect; raise puts it above the window's other children.
        setGeometry(window->rect());
        show();
        raise();
        // The window's own focus rests here, so that its keys and shortcuts stay idle while the
        // dialog is open, whichever window the user activates.
        setFocus(Qt::PopupFocusReason);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the window's resizes matter; returning false leaves the window to handle every
        // event as usual.
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        return false;
    }
    bool event(QEvent* event) override {
        // Accepting ShortcutOverride claims the key for the focused barrier, so the window's
        // shortcuts do not fire.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), appColors().scrim);
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        closeDialog();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override {
        event->accept();
        if (event->key() == Qt::Key_Escape) {
            closeDialog();
        }
    }
    // Returning true without moving the focus keeps Tab and Backtab on the barrier.
    bool focusNextPrevChild(bool) override { return true; }

  public:
    // Gone with the dialog: the window's focus goes back where it was before.
    void lift() {
        // Copied first: deleteLater only defers the deletion to the event loop, so the barrier
        // outlives the signal that called lift.
        const QPointer<QWidget> back = returnFocus_;
        hide();
        deleteLater();
        if (back) {
            back->setFocus(Qt::PopupFocusReason);
        }
    }

  private:
    void closeDialog() {
        if (dialog_) {
            dialog_->reject();
        }
    }

    QPointer<QDialog> dialog_;
    QPointer<QWidget> returnFocus_;
};

}  // namespace

void closeOnPressOutside(QDialog* dialog) {
    QWidget* parent = dialog->parentWidget();
    if (!parent) {
        return;
    }
    dialog->setWindowModality(Qt::NonModal);
    auto* barrier = new DialogBarrier(dialog, parent->window());
    QPointer<DialogBarrier> guarded(barrier);
    // Both connections run this. The isVisible check stops the second run once the first has
    // hidden the barrier, and the QPointer covers a barrier that is already gone.
    const auto lift = [guarded] {
        if (guarded && guarded->isVisible()) {
            guarded->lift();
        }
    };
    QObject::connect(dialog, &QDialog::finished, barrier, lift);
    QObject::connect(dialog, &QObject::destroyed, barrier, lift);
}
