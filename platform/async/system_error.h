#pragma once

namespace vasync {

// What the system's error number of a failed write says the user can do about it. Read from
// the number, not from its text, which changes with the locale.
enum class WriteRefusal {
    ReadOnly,  // permission denied, or a read-only file system
    NoSpace,   // a full disk, a used-up quota, or the file-size limit
    Other,
};

WriteRefusal writeRefusalOf(int systemError);

// The system's error number (errno) as it stands: read it right after the call that failed,
// before anything else can set it. Always 0 on Windows, where Qt's file calls do not set errno.
int lastSystemError();

}  // namespace vasync
