#pragma once
// A new version of a file, written beside it and put in its place only when
// every byte was written, flushed to the disk and closed; the folder is then
// synced too, so the replacement survives a power cut. Until then the file
// keeps what it held (or stays missing), and a new version that was not put
// in place is removed. A name that is a link is followed through the whole
// chain, as the kernel bounds it: the file at its end is replaced (or made)
// and the links stay links. A device or pipe holds no earlier version: it
// is written directly. While the new version is open, a write the system
// refuses with a signal (a pipe whose reader went, the file-size limit)
// fails as any other does, whatever the host does with that signal; the
// file is used on one thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "toolkit/file.h"
#include "toolkit/writesignals.h"

class CReplacementFile {
public:
    explicit CReplacementFile(const CString& path);
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    // FALSE when the file cannot be replaced, with error filled when given:
    // its folder is missing or closed to writing, it is a folder, a file
    // closed to writing or one this user may not replace in a sticky
    // folder, or its links go round in a loop.
    BOOL Open(CFileException* error = nullptr);
    // The bytes as they are, by length; a long file is handed to the disk
    // as it is written. Raises CFileException.
    void Write(const void* data, std::size_t size);
    // Text mode: each "\n" is written as CR LF. Raises CFileException.
    void WriteString(LPCTSTR text);
    // Closes the new version and puts it in the file's place, with the
    // permissions of the file it replaces, then syncs the folder. Raises
    // CFileException, and the file is as it was unless IsInPlace(): then
    // only the folder's sync failed.
    void Commit();
    // TRUE once the new version stands in the file's place.
    BOOL IsInPlace() const { return m_inPlace ? TRUE : FALSE; }
    // Removes the new version now; the file stays as it was (a device or
    // pipe gets nothing more).
    void Discard();

    // Where the new version goes: the name with its links followed.
    const CString& GetTarget() const { return m_target; }

    // A program that keeps its writes to one place (the scenario player on
    // a scratch instance) refuses the others here: the guard gets the name
    // as given and says why not, or nothing; Open then fails as for a file
    // closed to writing, and the guard's owner tells the person why. Returns
    // the guard before.
    using Guard = std::function<std::string(const std::string& path)>;
    static Guard SetGuard(Guard guard);

private:
    BOOL Fail(CFileException* error, long osError);
    BOOL OpenDirect(CFileException* error);
    BOOL OpenBeside(CFileException* error);
    // Closes the stream and ends the signal guard, also when the close fails.
    void CloseStream();

    CString m_path;
    CString m_target;
    CString m_temporary;
    bool m_replaces = false;
    bool m_direct = false;
    CFileStatus m_replaced;
    // Before the stream: it lives until the stream is closed, on every path.
    std::optional<CWriteSignalGuard> m_writeSignals;
    CStdioFile m_file;
    bool m_pending = false;
    bool m_inPlace = false;
    std::size_t m_unflushed = 0; // written since the disk was last given work
};
