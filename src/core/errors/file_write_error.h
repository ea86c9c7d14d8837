#pragma once

#include "platform/async/failure.h"
#include "platform/async/system_error.h"

// A file of the user's could not be written. The message is what the user is told; the
// system's reason (strerror's words) is kept for the technical text, and its refusal, read from
// the system's error number, says whether the disk or the file-size limit was full.
class FileWriteError : public vasync::Failure {
  public:
    FileWriteError(QString message, QString systemReason,
                   vasync::WriteRefusal refusal = vasync::WriteRefusal::Other)
        : Failure(std::move(message)), systemReason_(std::move(systemReason)), refusal_(refusal) {}
    const QString& systemReason() const { return systemReason_; }
    vasync::WriteRefusal refusal() const { return refusal_; }

  private:
    QString systemReason_;
    vasync::WriteRefusal refusal_;
};
