#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vasync {

// Base of the system's own errors: carries a text meant for the user or the caller.
// `text()` is the error's text form (what a screen shows when it shows the whole failure).
class Failure : public std::exception {
  public:
    explicit Failure(QString message)
        : message_(std::move(message)), what_(message_.toStdString()) {}
    const QString& message() const { return message_; }
    virtual QString text() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    QString message_;
    std::string what_;
};

// The text form of any failure carried by an exception_ptr.
QString failureText(const std::exception_ptr& error);

// The text form with a leading "Exception: " removed, as some screens show it.
QString failureMessage(const std::exception_ptr& error);

}  // namespace vasync
