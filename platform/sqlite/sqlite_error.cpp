#include "platform/sqlite/sqlite_error.h"

#include <sqlite3.h>

namespace vsql {

SqliteError::Kind SqliteError::kindOfCode(int code) {
    switch (code) {
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return Kind::MissingReference;
        // A write the system refused (past the file-size limit, over a quota) comes back as a
        // write error, where a full disk comes back as SQLITE_FULL.
        case SQLITE_IOERR_WRITE:
            return Kind::DiskFull;
        default:
            break;
    }
    switch (code & 0xff) {
        case SQLITE_FULL:
            return Kind::DiskFull;
        case SQLITE_READONLY:
            return Kind::ReadOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Kind::Busy;
        case SQLITE_CONSTRAINT:
            return Kind::Constraint;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return Kind::Damaged;
        default:
            return Kind::Other;
    }
}

}  // namespace vsql
