#pragma once

#include "platform/async/failure.h"

// A file of the user's could not be written. The message is what the user is told; the
// system's reason (strerror's words) says whether the disk or the file-size limit was full.
class FileWriteError : public vasync::Failure {
  public:
    FileWriteError(QString message, QString systemReason)
        : Failure(std::move(message)), systemReason_(std::move(systemReason)) {}
    const QString& systemReason() const { return systemReason_; }

  private:
    QString systemReason_;
};
