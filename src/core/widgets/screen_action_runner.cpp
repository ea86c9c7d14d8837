/*
 * Builds an action runner whose failure sink shows the text in a message bar, with failures worded
 * through failureLine.
 */
#include "src/core/widgets/screen_action_runner.h"

#include <QPointer>
#include <QWidget>

#include "src/core/errors/failure_line.h"
#include "src/core/widgets/message_bar.h"

ScreenActionRunner::ScreenActionRunner(QWidget* screen, vasync::FailureForm form)
    : vasync::ActionRunner(
          screen,
          [screen = QPointer<QWidget>(screen)](QObject* owner, const QString& text) {
              // The screen is held in a QPointer, so a later failure sees null once the screen has
              // gone.
              auto* widget = qobject_cast<QWidget*>(owner);
              MessageBar::show(widget ? widget : screen.data(), text);
          },
          form) {
    setFailureWording(&failureLine);
}
