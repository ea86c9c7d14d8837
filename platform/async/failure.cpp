/*
 * Turns an exception_ptr into text for users and logs. It rethrows the pointer so a catch can
 * match the exception's type, and failureMessage strips a leading prefix from that same text.
 */
#include "platform/async/failure.h"

namespace vasync {

// A Failure gives its virtual text(), any other std::exception gives what() read as UTF-8, and
// anything else gives a fixed text. A null pointer gives an empty string.
QString failureText(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const Failure& f) {
        return f.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString failureMessage(const std::exception_ptr& error) {
    QString text = failureText(error);
    static const QString prefix = QStringLiteral("Exception: ");
    // Only one leading prefix is removed: "Exception: Exception: x" becomes "Exception: x".
    if (text.startsWith(prefix)) {
        text.remove(0, prefix.size());
    }
    return text;
}

}  // namespace vasync
