#include "lumsql/dictionarywhole.h"

#include <sqlite3.h>

#include <cstdint>

namespace lumdb {

namespace {

// The database file's header (its first 100 bytes), big-endian fields.
constexpr int kHeaderSize = 100;
constexpr int kPageSizeAt = 16;
constexpr int kWriteVersionAt = 18; // 2: write-ahead log
constexpr int kChangeCounterAt = 24;
constexpr int kPageCountAt = 28;
constexpr int kValidForAt = 92; // the page count holds when this equals the change counter

std::uint32_t Big(const unsigned char* at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | at[i];
    return value;
}

} // namespace

std::string DictionaryFileProblem(sqlite3* db)
{
    // Read through the database's own handle of the file: a second
    // descriptor of ours, once closed, would drop the locks it holds.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return "its file cannot be checked";
    sqlite3_int64 size = 0;
    unsigned char header[kHeaderSize] = {};
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return "the size of its file cannot be read";
    if (size < kHeaderSize)
        return "it is cut short: the file holds " + std::to_string(size) + " bytes, less than its header alone";
    if (file->pMethods->xRead(file, header, kHeaderSize, 0) != SQLITE_OK)
        return "its header cannot be read";
    const std::uint32_t written = Big(header + kPageSizeAt, 2);
    const sqlite3_int64 pageSize = written == 1 ? 65536 : written;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return "its header gives no valid page size (" + std::to_string(written) + ")";
    // In write-ahead mode the newest pages are in the -wal file and the main
    // file catches up at a checkpoint, which may stop part way; its size says
    // nothing then.
    if (header[kWriteVersionAt] == 2)
        return {};
    const std::string holds = "the file holds " + std::to_string(size) + " bytes";
    const bool counted = Big(header + kChangeCounterAt, 4) == Big(header + kValidForAt, 4);
    const sqlite3_int64 pages = Big(header + kPageCountAt, 4);
    if (counted && pages > 0 && pages * pageSize != size) {
        const std::string expected = ", but its header counts " + std::to_string(pages) + " pages of " +
                                     std::to_string(pageSize) + " bytes (" + std::to_string(pages * pageSize) +
                                     " bytes)";
        return (size < pages * pageSize ? "it is cut short: " : "it is longer than its header says: ") + holds +
               expected;
    }
    if (size % pageSize != 0)
        return "it is cut short: " + holds + ", not a whole number of its " + std::to_string(pageSize) + "-byte pages";
    return {};
}

} // namespace lumdb
