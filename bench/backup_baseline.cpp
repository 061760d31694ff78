// What `sorvcon backup --all-tablespaces --directory FOLDER` does at the
// least: the same reads of the dictionary (the instance's name, its
// tablespaces, each one's datafiles) and the same ten lines with CR LF
// endings, written beside the script, synced and renamed into place with
// the folder synced after. The benchmark checks the bytes match the
// console's script, so the two do the same work.
//
//   backup_baseline INSTANCE-FOLDER SCRIPT DESTINATION-FOLDER

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Returns false whatever it is given, so a caller can report and fail in one return statement.
bool Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "backup_baseline: %s: %s\n", what, detail.c_str());
    return false;
}

// The statement must stand on a row whose first column is not null. A braced list is evaluated
// left to right, so the text is fetched before its byte count, and the count then belongs to that
// UTF-8 text.
std::string Column(sqlite3_stmt* statement)
{
    return {reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
            static_cast<size_t>(sqlite3_column_bytes(statement, 0))};
}

// The ten lines; the demo's names and paths need no quoting beyond braces.
bool ReadScript(const std::string& dictionary, const std::string& destination, std::string& text)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dictionary.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return Fail("open", sqlite3_errmsg(db));
    sqlite3_stmt* instance = nullptr;
    sqlite3_stmt* tablespaces = nullptr;
    sqlite3_stmt* datafiles = nullptr;
    // The chain stops at the first statement that fails to prepare; the later pointers stay null
    // and the loops below are skipped.
    bool prepared =
        sqlite3_prepare_v2(db, "SELECT name FROM instance", -1, &instance, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name FROM tablespace ORDER BY seq", -1, &tablespaces, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT file_name FROM datafile WHERE tablespace = ? ORDER BY seq", -1, &datafiles,
                           nullptr) == SQLITE_OK;
    std::string name;
    std::string names = "{{";
    std::string counts = "{{";
    std::string files = "{{";
    if (prepared && sqlite3_step(instance) == SQLITE_ROW)
        name = Column(instance);
    while (prepared && sqlite3_step(tablespaces) == SQLITE_ROW) {
        const std::string tablespace = Column(tablespaces);
        names += " {" + tablespace + "}";
        // SQLITE_STATIC makes no copy, so the string must outlive the stepping of this query; it
        // does, as both end within this pass of the loop.
        sqlite3_bind_text(datafiles, 1, tablespace.data(), static_cast<int>(tablespace.size()), SQLITE_STATIC);
        int count = 0;
        while (sqlite3_step(datafiles) == SQLITE_ROW) {
            files += " {" + Column(datafiles) + "}";
            ++count;
        }
        // A statement that has been stepped must be reset before it can be bound again for the
        // next tablespace.
        sqlite3_reset(datafiles);
        // The files form one flat list, and the counts tell where each tablespace's share ends:
        // counts of 1 and 2 give "{{ {1} {2} }}" beside three file names.
        counts += " {" + std::to_string(count) + "}";
    }
    const bool read = prepared && !name.empty();
    // The message belongs to the connection, so it is taken before the statements are finalized
    // and the connection closed.
    if (!read)
        Fail("read", sqlite3_errmsg(db));
    // Finalizing a null statement does nothing, so this also serves a failed prepare. It comes
    // before the close, which refuses while statements are open.
    sqlite3_finalize(instance);
    sqlite3_finalize(tablespaces);
    sqlite3_finalize(datafiles);
    sqlite3_close(db);
    text.clear();
    for (const std::string& line :
         {std::string("KX Wizard Backup Tcl Script Ver. 1.1"), name,
          std::string("$QVS_USER/$QVS_PASSWORD@$QVS_SERVICE"), std::string("\"UP\""), std::string("{\\\"ONLINE\\\"}"),
          names + " }}", counts + " }}", files + " }}", "{" + destination + "}", std::string("CopyFilesToDirectory")})
        text += line + "\r\n";
    return read;
}

bool WriteAll(int fd, const std::string& text)
{
    // A write may take fewer bytes than asked: if 100 of 300 go out, the next pass starts at
    // offset 100 with 200 left.
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

bool Replace(const std::string& script, const std::string& text)
{
    // The temporary file lies in the script's own folder, so the rename stays within one file
    // system and replaces the old script in one step.
    const std::string temporary = script + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail("create", temporary);
    // The data is synced before the rename, so that the script's name does not come to point at
    // contents not yet on the disk.
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    // The close stands first in the condition so that it runs even when writing failed; its own
    // failure counts as a failed write.
    if (::close(fd) != 0 || !written)
        return Fail("write", temporary);
    if (::rename(temporary.c_str(), script.c_str()) != 0)
        return Fail("rename", script);
    const size_t slash = script.rfind('/');
    // "a.bdf" gives ".", "/a.bdf" gives "/" and "/tmp/a.bdf" gives "/tmp".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : script.substr(0, slash);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folderFd >= 0 && ::fsync(folderFd) == 0;
    if (folderFd >= 0)
        ::close(folderFd);
    // A failure here is reported although the new script is already in place; only the rename's
    // lasting on the disk is unconfirmed.
    return synced || Fail("sync", folder);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: backup_baseline INSTANCE-FOLDER SCRIPT DESTINATION-FOLDER\n");
        return 2;
    }
    std::string text;
    // Replace runs only after a successful read, so a failed one leaves an existing script
    // untouched. Failures exit with 1, wrong usage with 2.
    if (!ReadScript(std::string(argv[1]) + "/dictionary.db", argv[3], text) || !Replace(argv[2], text))
        return 1;
    std::printf("Backup script: %s\n", argv[2]);
    return 0;
}
