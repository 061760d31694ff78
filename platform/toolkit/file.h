#pragma once
// The toolkit's file layer: file status queries, renaming and removing by
// name, and a text stream that writes whole strings. Text mode writes each
// "\n" as CR LF, as the console's desktop system does, so files keep their
// format whichever system wrote them. Every failure is a CFileException,
// thrown by value, carrying its cause, the system's error number and the
// file name; a write that the file system refused (a full disk, a size
// limit) is reported at the latest by Close, never lost.

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "toolkit/exceptions.h"

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, long osError = 0, const CString& fileName = {});
    CFileException(const CFileException&) = default;
    CFileException& operator=(const CFileException&) = default;
    ~CFileException() override;

    // The cause that fits a system error number (errno).
    static int OsErrorToException(long osError);

    CString GetErrorMessage() const override;

    int m_cause;
    long m_lOsError;
    CString m_strFileName;
};

// For a program's start: a write to a pipe whose reader has gone (SIGPIPE)
// or past the file-size limit (SIGXFSZ) then fails with EPIPE or EFBIG, as
// every other refused write does, instead of killing the program before it
// can say so or clean up. A program that starts others should give them
// back the default dispositions.
void AfxIgnoreWriteSignals();

// The whole file at path, read through a descriptor closed on exec (a
// standard stream's is not, and a child started meanwhile on another thread
// would keep the file open); empty with errno set when it cannot be read.
std::optional<std::string> AfxReadWholeFile(const std::string& path);

struct CFileStatus {
    std::time_t m_mtime = 0;
    std::time_t m_atime = 0;
    long long m_size = 0;
    unsigned char m_attribute = 0; // CFile::Attribute bits
    unsigned m_mode = 0;           // the permission bits of the file (07777)
    unsigned m_owner = 0;          // the owning user and group
    unsigned m_group = 0;
    CString m_szFullName; // the absolute path, links resolved
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        // Creates a file that must not exist yet; a link in its place is not followed.
        modeCreateNew = 0x10000,
    };
    enum Attribute : unsigned char {
        normal = 0x00,
        readOnly = 0x01,
        system = 0x04, // not a plain file or folder: a device, a pipe or a socket
        directory = 0x10,
    };

    CFile() = default;
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // TRUE with status filled when a file or folder of that name exists.
    static BOOL GetStatus(LPCTSTR path, CFileStatus& status);
    // Gives the file the owner (where this user may) and the permission bits
    // of status; its times stay as the file system keeps them.
    static void SetStatus(LPCTSTR path, const CFileStatus& status);
    // Puts oldName in the place of newName (an existing newName is replaced at once).
    static void Rename(LPCTSTR oldName, LPCTSTR newName);
    static void Remove(LPCTSTR path);
    // Commits a folder's entries (a rename, a new file) to the disk.
    static void SyncFolder(LPCTSTR path);
};

class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    // Closes a file still open without reporting; use Close to learn of errors.
    ~CStdioFile() override;

    // Opens path with the flags (modeCreate: create it, or empty an existing
    // one unless modeNoTruncate). FALSE on failure, with error filled when
    // given; a pipe that nobody reads fails at once instead of waiting.
    BOOL Open(LPCTSTR path, unsigned flags, CFileException* error = nullptr);
    // Writes the text up to its NUL; in text mode each "\n" becomes CR LF.
    void WriteString(LPCTSTR text);
    // Writes size bytes as they are, in either mode.
    void Write(const void* data, size_t size);
    // Hands what was written to the system and lets it start writing it to
    // the disk without waiting, so that Close's sync finds less to do.
    void StartWriteBack();
    // Flushes, commits the data to the disk and closes.
    void Close();
    // Closes without reporting errors.
    void Abort();

    bool IsOpen() const { return m_stream != nullptr; }
    const CString& GetFilePath() const { return m_path; }

private:
    [[noreturn]] void Fail(long osError) const;

    std::FILE* m_stream = nullptr;
    bool m_text = false;
    CString m_path;
};
