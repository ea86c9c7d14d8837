/*
 * Sorts the error number of a failed write into what the user can do about it, and reads errno on
 * platforms where file calls set it.
 */
#include "platform/async/system_error.h"

#include <QtGlobal>
#include <cerrno>

namespace vasync {

WriteRefusal writeRefusalOf(int systemError) {
    switch (systemError) {
        case EACCES:
        case EROFS:
            return WriteRefusal::ReadOnly;
        case ENOSPC:
        case EFBIG:
#ifdef EDQUOT
        // This case exists only where the platform defines EDQUOT.
        case EDQUOT:
#endif
            return WriteRefusal::NoSpace;
        // Unknown numbers, including the 0 that lastSystemError returns on Windows, give Other.
        default:
            return WriteRefusal::Other;
    }
}

int lastSystemError() {
#ifdef Q_OS_WIN
    return 0;
#else
    return errno;
#endif
}

}  // namespace vasync
