// libarchive, for the job runner's tape and copy procedures.

#include <archive.h>
#include <archive_entry.h>

#include "lazylibs/lazylibrary.h"

namespace {
// The name carries the 13 of the library's binary interface. A plain libarchive.so is usually
// installed only with the development files, so a machine that just runs programs may lack it. The
// types in the list below have to suit that same interface.
constexpr lazylib::Library kArchive{"libarchive.so.13", "libarchive13"};
}

// Each entry gives the library, the return type, the function, its parameters and the names to
// pass on. The parentheses keep the commas of a parameter list inside one macro argument, and the
// names must repeat the parameters in their order; a function without parameters has (void) and
// (). The types follow libarchive's headers, including its own __LA_MODE_T, la_int64_t and
// la_ssize_t. Of the reading formats only tar is listed, and of the writing formats only
// restricted pax, so a caller that needs another format or function needs an entry for it here.
SORV_LAZY_FUNCTION(kArchive, void, archive_entry_free, (struct archive_entry * e), (e))
SORV_LAZY_FUNCTION(kArchive, __LA_MODE_T, archive_entry_filetype, (struct archive_entry * e), (e))
SORV_LAZY_FUNCTION(kArchive, const char*, archive_entry_hardlink, (struct archive_entry * e), (e))
SORV_LAZY_FUNCTION(kArchive, struct archive_entry*, archive_entry_new, (void), ())
SORV_LAZY_FUNCTION(kArchive, const char*, archive_entry_pathname, (struct archive_entry * e), (e))
SORV_LAZY_FUNCTION(kArchive, la_int64_t, archive_entry_size, (struct archive_entry * e), (e))
SORV_LAZY_FUNCTION(kArchive, void, archive_entry_set_filetype, (struct archive_entry * e, unsigned int t), (e, t))
SORV_LAZY_FUNCTION(kArchive, void, archive_entry_set_mtime, (struct archive_entry * e, time_t s, long n), (e, s, n))
SORV_LAZY_FUNCTION(kArchive, void, archive_entry_set_pathname, (struct archive_entry * e, const char* p), (e, p))
SORV_LAZY_FUNCTION(kArchive, void, archive_entry_set_perm, (struct archive_entry * e, __LA_MODE_T m), (e, m))
SORV_LAZY_FUNCTION(kArchive, void, archive_entry_set_size, (struct archive_entry * e, la_int64_t s), (e, s))
SORV_LAZY_FUNCTION(kArchive, const char*, archive_entry_symlink, (struct archive_entry * e), (e))
SORV_LAZY_FUNCTION(kArchive, const char*, archive_error_string, (struct archive * a), (a))
SORV_LAZY_FUNCTION(kArchive, la_ssize_t, archive_read_data, (struct archive * a, void* b, size_t n), (a, b, n))
SORV_LAZY_FUNCTION(kArchive, int, archive_read_free, (struct archive * a), (a))
SORV_LAZY_FUNCTION(kArchive, struct archive*, archive_read_new, (void), ())
SORV_LAZY_FUNCTION(kArchive, int, archive_read_next_header, (struct archive * a, struct archive_entry** e), (a, e))
SORV_LAZY_FUNCTION(kArchive, int, archive_read_open_filename, (struct archive * a, const char* f, size_t b),
                   (a, f, b))
SORV_LAZY_FUNCTION(kArchive, int, archive_read_support_format_tar, (struct archive * a), (a))
SORV_LAZY_FUNCTION(kArchive, int, archive_write_close, (struct archive * a), (a))
SORV_LAZY_FUNCTION(kArchive, la_ssize_t, archive_write_data, (struct archive * a, const void* b, size_t n),
                   (a, b, n))
SORV_LAZY_FUNCTION(kArchive, int, archive_write_finish_entry, (struct archive * a), (a))
SORV_LAZY_FUNCTION(kArchive, int, archive_write_free, (struct archive * a), (a))
SORV_LAZY_FUNCTION(kArchive, int, archive_write_header, (struct archive * a, struct archive_entry* e), (a, e))
SORV_LAZY_FUNCTION(kArchive, struct archive*, archive_write_new, (void), ())
SORV_LAZY_FUNCTION(kArchive, int, archive_write_open_fd, (struct archive * a, int fd), (a, fd))
SORV_LAZY_FUNCTION(kArchive, int, archive_write_set_bytes_in_last_block, (struct archive * a, int n), (a, n))
SORV_LAZY_FUNCTION(kArchive, int, archive_write_set_bytes_per_block, (struct archive * a, int n), (a, n))
SORV_LAZY_FUNCTION(kArchive, int, archive_write_set_format_pax_restricted, (struct archive * a), (a))
