#pragma once

#include "platform/async/action_runner.h"

class QWidget;

// An action runner whose failures show in the message bar: over the owner when it is a
// widget still standing, else over the screen. A failure the user can act on gets its Arabic
// sentence between the prefix and the failure's text (failureLine).
class ScreenActionRunner : public vasync::ActionRunner {
    Q_OBJECT
  public:
    explicit ScreenActionRunner(QWidget* screen,
                                vasync::FailureForm form = vasync::FailureForm::Message);
};
