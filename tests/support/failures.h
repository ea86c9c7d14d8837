#pragma once

#include <QString>

#include "platform/async/failure.h"

namespace testsupport {

// The text form of what f throws, or "<no failure>".
template <class F>
QString failureOf(F&& f) {
    try {
        f();
    } catch (...) {
        return vasync::failureText(std::current_exception());
    }
    return QStringLiteral("<no failure>");
}

}  // namespace testsupport
