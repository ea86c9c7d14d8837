// SQLite's functions as the app module calls them: each opens the library at its first call (the
// first database statement, on the database's worker) rather than when the module loads.
#include <sqlite3.h>

#include "platform/ondemand/shared_library.h"

extern "C" {

// Each wrapper keeps the exact signature declared in the included sqlite3.h, so a mismatch fails
// to compile instead of calling the library with the wrong arguments.
int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_open_v2)(filename, db, flags, vfs);
}
// The _v2 close defers freeing the connection until its statements are finalized, rather than
// failing with SQLITE_BUSY.
int sqlite3_close_v2(sqlite3* db) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_close_v2)(db);
}
// With a busy timeout, a statement that meets another connection's lock retries for up to ms
// milliseconds before returning SQLITE_BUSY.
int sqlite3_busy_timeout(sqlite3* db, int ms) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_busy_timeout)(db, ms);
}
// Extended codes such as SQLITE_CONSTRAINT_FOREIGNKEY and SQLITE_IOERR_WRITE, which
// SqliteError::kindOfCode matches first, come back from calls only once this is turned on.
int sqlite3_extended_result_codes(sqlite3* db, int onoff) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_extended_result_codes)(db, onoff);
}
// bytes counts bytes of the UTF-8 sql. tail points past the first statement, since prepare
// compiles only one.
int sqlite3_prepare_v3(sqlite3* db, const char* sql, int bytes, unsigned int flags,
                       sqlite3_stmt** statement, const char** tail) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_prepare_v3)(db, sql, bytes, flags,
                                                                     statement, tail);
}
int sqlite3_step(sqlite3_stmt* statement) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_step)(statement);
}
// Reset rewinds a statement for another run but keeps its bound values; clear_bindings is what
// sets them back to NULL.
int sqlite3_reset(sqlite3_stmt* statement) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_reset)(statement);
}
int sqlite3_finalize(sqlite3_stmt* statement) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_finalize)(statement);
}
int sqlite3_clear_bindings(sqlite3_stmt* statement) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_clear_bindings)(statement);
}
// Returns nonzero while a statement has stepped without finishing or being reset.
int sqlite3_stmt_busy(sqlite3_stmt* statement) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_stmt_busy)(statement);
}
int sqlite3_bind_parameter_count(sqlite3_stmt* statement) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_bind_parameter_count)(statement);
}
int sqlite3_bind_null(sqlite3_stmt* statement, int index) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_bind_null)(statement, index);
}
int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_bind_int64)(statement, index, value);
}
int sqlite3_bind_double(sqlite3_stmt* statement, int index, double value) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_bind_double)(statement, index, value);
}
// Text is bound as UTF-16, the form QString holds. bytes is a byte count, twice the number of
// UTF-16 code units.
int sqlite3_bind_text16(sqlite3_stmt* statement, int index, const void* text, int bytes,
                        void (*destructor)(void*)) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_bind_text16)(statement, index, text, bytes,
                                                                      destructor);
}
int sqlite3_bind_blob(sqlite3_stmt* statement, int index, const void* data, int bytes,
                      void (*destructor)(void*)) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_bind_blob)(statement, index, data, bytes,
                                                                    destructor);
}
int sqlite3_column_count(sqlite3_stmt* statement) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_column_count)(statement);
}
// Column indexes here count from 0, while bind indexes count from 1.
const char* sqlite3_column_name(sqlite3_stmt* statement, int column) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_column_name)(statement, column);
}
int sqlite3_column_type(sqlite3_stmt* statement, int column) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_column_type)(statement, column);
}
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_column_int64)(statement, column);
}
double sqlite3_column_double(sqlite3_stmt* statement, int column) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_column_double)(statement, column);
}
// Text comes back as UTF-8; call sqlite3_column_bytes after it to get the matching length.
const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_column_text)(statement, column);
}
const void* sqlite3_column_blob(sqlite3_stmt* statement, int column) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_column_blob)(statement, column);
}
int sqlite3_column_bytes(sqlite3_stmt* statement, int column) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_column_bytes)(statement, column);
}
// Counts the rows changed by the most recent completed INSERT, UPDATE or DELETE on the connection.
int sqlite3_changes(sqlite3* db) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_changes)(db);
}
sqlite3_int64 sqlite3_total_changes64(sqlite3* db) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_total_changes64)(db);
}
// After an INSERT OR IGNORE that skipped its row, this still holds the rowid of the earlier
// insert.
sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* db) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_last_insert_rowid)(db);
}
// Returns nonzero when no transaction is open on the connection.
int sqlite3_get_autocommit(sqlite3* db) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_get_autocommit)(db);
}
const char* sqlite3_errmsg(sqlite3* db) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_errmsg)(db);
}
// Gives the generic text for a code without needing a connection, unlike sqlite3_errmsg.
const char* sqlite3_errstr(int code) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_errstr)(code);
}
// Holds the extended code of the last failed call, whatever the result-code setting is.
int sqlite3_extended_errcode(sqlite3* db) {
    return VONDEMAND_REAL(VELMORA_SQLITE_SONAME, sqlite3_extended_errcode)(db);
}

}  // extern "C"
