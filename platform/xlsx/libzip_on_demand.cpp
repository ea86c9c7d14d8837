// libzip's functions as the app module calls them: each opens the library at its first call (the
// first workbook read or written) rather than when the module loads.
#include <zip.h>

#include "platform/ondemand/shared_library.h"

extern "C" {

// Each wrapper passes its arguments unchanged to the function VONDEMAND_REAL resolves and returns
// its result. With freeData nonzero, libzip frees data when the source is freed; otherwise the
// caller keeps data alive as long as the source.
zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t length, int freeData,
                                       zip_error_t* error) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_buffer_create)(data, length, freeData,
                                                                           error);
}
// Same as zip_source_buffer_create, but an error is recorded on the archive rather than in a
// zip_error_t.
zip_source_t* zip_source_buffer(zip_t* archive, const void* data, zip_uint64_t length,
                                int freeData) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_buffer)(archive, data, length,
                                                                    freeData);
}
// Sources are reference counted: keep adds a reference so the source outlives a call that consumes
// one, and each keep needs its own zip_source_free.
void zip_source_keep(zip_source_t* source) {
    VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_keep)(source);
}
void zip_source_free(zip_source_t* source) {
    VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_free)(source);
}
// Reading needs an open source and is ended by zip_source_close; zip_source_read returns the byte
// count, 0 at the end, or -1 on error.
int zip_source_open(zip_source_t* source) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_open)(source);
}
zip_int64_t zip_source_read(zip_source_t* source, void* data, zip_uint64_t length) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_read)(source, data, length);
}
int zip_source_stat(zip_source_t* source, zip_stat_t* stat) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_stat)(source, stat);
}
int zip_source_close(zip_source_t* source) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_close)(source);
}
zip_error_t* zip_source_error(zip_source_t* source) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_source_error)(source);
}
// On success the archive takes over the source's reference; on failure the source stays with the
// caller, who must free it.
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_open_from_source)(source, flags, error);
}
// Writes pending changes and frees the archive; if it fails, the archive stays open and
// zip_discard is needed to drop it without writing.
int zip_close(zip_t* archive) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_close)(archive);
}
void zip_discard(zip_t* archive) {
    VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_discard)(archive);
}
zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_get_num_entries)(archive, flags);
}
// Clears the valid flags of a zip_stat_t before zip_stat_index fills it.
void zip_stat_init(zip_stat_t* stat) {
    VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_stat_init)(stat);
}
int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_stat_index)(archive, index, flags, stat);
}
zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_fopen_index)(archive, index, flags);
}
// Returns the byte count read into data, 0 at the end of the entry, or -1 on error.
zip_int64_t zip_fread(zip_file_t* file, void* data, zip_uint64_t length) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_fread)(file, data, length);
}
int zip_fclose(zip_file_t* file) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_fclose)(file);
}
// zip_file_add and zip_file_replace take over the source only on success; after a failure the
// caller frees it. zip_file_add returns the new index or -1.
zip_int64_t zip_file_add(zip_t* archive, const char* name, zip_source_t* source,
                         zip_flags_t flags) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_file_add)(archive, name, source, flags);
}
zip_int64_t zip_dir_add(zip_t* archive, const char* name, zip_flags_t flags) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_dir_add)(archive, name, flags);
}
int zip_file_replace(zip_t* archive, zip_uint64_t index, zip_source_t* source, zip_flags_t flags) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_file_replace)(archive, index, source, flags);
}
int zip_file_set_mtime(zip_t* archive, zip_uint64_t index, time_t mtime, zip_flags_t flags) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_file_set_mtime)(archive, index, mtime, flags);
}
int zip_set_file_compression(zip_t* archive, zip_uint64_t index, zip_int32_t method,
                             zip_uint32_t level) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_set_file_compression)(archive, index, method,
                                                                           level);
}
// Every initialised zip_error_t needs zip_error_fini to release what it holds; the string from
// zip_error_strerror belongs to that error.
void zip_error_init(zip_error_t* error) {
    VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_error_init)(error);
}
void zip_error_init_with_code(zip_error_t* error, int code) {
    VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_error_init_with_code)(error, code);
}
void zip_error_fini(zip_error_t* error) {
    VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_error_fini)(error);
}
const char* zip_error_strerror(zip_error_t* error) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_error_strerror)(error);
}
const char* zip_strerror(zip_t* archive) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_strerror)(archive);
}
const char* zip_file_strerror(zip_file_t* file) {
    return VONDEMAND_REAL(VELMORA_LIBZIP_SONAME, zip_file_strerror)(file);
}

}  // extern "C"
