/*
 * Holds a file dialog's settings and result; DoModal hands the dialog to the current desktop,
 * which reports the choice through SetChosenPath.
 */
#include "toolkit/filedialog.h"

#include "toolkit/desktop.h"

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : m_open(openFileDialog != FALSE), m_defaultExtension(defaultExtension), m_initialFileName(fileName),
      m_filter(filter), m_parent(parent)
{
    m_ofn.Flags = flags;
}

CFileDialog::~CFileDialog() = default;

int CFileDialog::DoModal() { return ToolkitDesktop::Current().RunFileDialog(*this); }

CString CFileDialog::GetFileName() const
{
    const int slash = m_path.ReverseFind('/');
    return slash < 0 ? m_path : m_path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    // Searching the bare name keeps a dot in a folder out: "/a.b/c" has no extension.
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

void CFileDialog::SetChosenPath(const CString& path)
{
    m_path = path;
    // With default extension "txt", "/tmp/report" becomes "/tmp/report.txt", while "/tmp/v1.2"
    // stays, its extension being "2".
    if (!m_defaultExtension.IsEmpty() && GetFileExt().IsEmpty() && !GetFileName().IsEmpty())
        m_path += "." + m_defaultExtension;
}
