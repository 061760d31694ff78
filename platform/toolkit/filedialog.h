#pragma once
// The open and save file dialogs; the current desktop shows them.

#include "toolkit/cstring.h"
#include "toolkit/wintypes.h"

class CWnd;

enum : DWORD {
    OFN_READONLY = 0x0001,
    OFN_OVERWRITEPROMPT = 0x0002,
    OFN_HIDEREADONLY = 0x0004,
};

struct OPENFILENAME {
    DWORD Flags = 0;
    LPCTSTR lpstrInitialDir = nullptr;
};

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr, LPCTSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when a file was chosen, IDCANCEL when the person cancelled.
    virtual int DoModal();

    // The chosen file: its full path, its name without the folder, its extension.
    CString GetPathName() const { return m_path; }
    CString GetFileName() const;
    CString GetFileExt() const;

    bool IsOpenDialog() const { return m_open; }
    const CString& GetDefaultExtension() const { return m_defaultExtension; }
    const CString& GetInitialFileName() const { return m_initialFileName; }
    const CString& GetFilter() const { return m_filter; }
    CWnd* GetOwner() const { return m_parent; }
    // The initial folder as the caller set it in m_ofn, or empty.
    CString GetInitialDirectory() const { return m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : ""; }

    // What a desktop sets when the person chose: the path, completed with
    // the default extension when it has none.
    void SetChosenPath(const CString& path);

    OPENFILENAME m_ofn;

private:
    bool m_open;
    CString m_defaultExtension;
    CString m_initialFileName;
    CString m_filter;
    CWnd* m_parent;
    CString m_path;
};
