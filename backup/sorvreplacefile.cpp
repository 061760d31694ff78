#include "backup/sorvreplacefile.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <string>

#include "module/sorvcatch.h"

static const char THIS_FILE[] = "sorvtsw5";

namespace {

// A name in the same folder, so that putting it in place is one rename.
CString TemporaryBeside(const CString& target, unsigned attempt)
{
    const std::string& path = target.str();
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // Short enough for any file system however long the target's name.
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
    return CString(folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".tmp");
}

// Where a link that points to nothing points, or path itself.
CString DanglingLinkTarget(const CString& path)
{
    std::error_code error;
    const std::filesystem::path link(path.str());
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, error)))
        return path;
    std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error)
        return path;
    if (target.is_relative())
        target = link.parent_path() / target;
    return CString(target.lexically_normal().string());
}

} // namespace

SorvReplacementFile::SorvReplacementFile(const CString& path) : m_path(path), m_target(path) {}

SorvReplacementFile::~SorvReplacementFile() { Discard(); }

BOOL SorvReplacementFile::Open()
{
    if (m_path.IsEmpty())
        return FALSE;
    m_replaces = CFile::GetStatus(m_path.GetString(), m_replaced) != FALSE;
    // A link to a file not made yet: the new file goes where the link points.
    if (!m_replaces)
        m_target = DanglingLinkTarget(m_path);
    if (m_replaces) {
        if (m_replaced.m_attribute & CFile::directory)
            return FALSE;
        if (m_replaced.m_attribute & CFile::system) {
            m_direct = m_file.Open(m_path.GetString(), CFile::modeCreate | CFile::modeWrite | CFile::typeText) != FALSE;
            return m_direct ? TRUE : FALSE;
        }
        // A file that could not be written in place is not replaced either.
        CStdioFile probe;
        if (!probe.Open(m_path.GetString(), CFile::modeWrite | CFile::modeNoTruncate))
            return FALSE;
        probe.Abort();
        m_target = m_replaced.m_szFullName;
    }
    // The new version is a file of its own: made here and now, never one
    // that stood there before or a link someone put in its place.
    static unsigned attempts = 0;
    for (int tries = 0; tries < 100; ++tries) {
        m_temporary = TemporaryBeside(m_target, ++attempts);
        CFileException error;
        if (m_file.Open(m_temporary.GetString(), CFile::modeCreateNew | CFile::modeWrite | CFile::typeText, &error)) {
            m_pending = true;
            return TRUE;
        }
        if (error.m_lOsError != EEXIST)
            return FALSE;
    }
    return FALSE;
}

void SorvReplacementFile::WriteString(LPCTSTR text) { m_file.WriteString(text); }

void SorvReplacementFile::Commit()
{
    m_file.Close();
    if (m_direct)
        return;
    if (m_replaces)
        CFile::SetStatus(m_temporary.GetString(), m_replaced);
    CFile::Rename(m_temporary.GetString(), m_target.GetString());
    m_pending = false;
}

void SorvReplacementFile::Discard()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_file.Abort();
    try {
        CFile::Remove(m_temporary.GetString());
    } catch (CFileException& e) {
        // Nothing more can be done about it; the target is untouched.
        SORV_CHECK_CAUGHT(e, CFileException);
    }
}
