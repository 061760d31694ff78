#pragma once
// A new version of a text file, written beside it and put in its place
// only when every byte was written, flushed to the disk and closed. Until
// then the file keeps what it held (or stays missing), and a new version
// that was not put in place is removed. A device or pipe holds no earlier
// version: it is written directly.

#include "toolkit/file.h"

class SorvReplacementFile {
public:
    explicit SorvReplacementFile(const CString& path);
    ~SorvReplacementFile();
    SorvReplacementFile(const SorvReplacementFile&) = delete;
    SorvReplacementFile& operator=(const SorvReplacementFile&) = delete;

    // FALSE when the file cannot be written: its folder is missing or closed
    // to writing, or it is a folder or a file closed to writing.
    BOOL Open();
    // In text mode: each "\n" is written as CR LF. Raises CFileException.
    void WriteString(LPCTSTR text);
    // Closes the new version and puts it in the file's place, with the
    // permissions of the file it replaces. Raises CFileException, and the
    // file is as it was.
    void Commit();
    // Removes the new version now; the file stays as it was.
    void Discard();

private:

    CString m_path;
    CString m_target; // where the new version goes: the path, links resolved
    CString m_temporary;
    bool m_replaces = false;
    bool m_direct = false;
    CFileStatus m_replaced;
    CStdioFile m_file;
    bool m_pending = false;
};
