#pragma once

#include "platform/async/failure.h"

// A broken rule of the register. The message is the Arabic text meant for the user; the text
// form carries the "Exception: " prefix that some screens strip before showing it.
class RuleError : public vasync::Failure {
  public:
    using Failure::Failure;
    QString text() const override { return QStringLiteral("Exception: ") + message(); }
};
