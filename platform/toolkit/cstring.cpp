/*
 * Implements searching, slicing, comparing and joining on top of std::string, with int positions
 * and -1 for not found. Positions count bytes. Slices clamp their arguments instead of failing, so
 * a count that is negative gives an empty string and one that is too large gives what is there.
 */
#include "toolkit/cstring.h"

#include <algorithm>
#include <cctype>

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return '\0';
    return m_text[static_cast<size_t>(index)];
}

int CString::Find(const CString& sub, int start) const
{
    // A start equal to the length is allowed: an empty sub is found there, other texts give -1.
    if (start < 0 || start > GetLength())
        return -1;
    const size_t at = m_text.find(sub.m_text, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(char ch, int start) const { return Find(CString(ch), start); }

int CString::ReverseFind(const CString& sub) const
{
    const size_t at = m_text.rfind(sub.m_text);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const { return ReverseFind(CString(ch)); }

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // The count is limited to what follows first, so Mid(4, 10) of "abcdef" gives "ef".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

int CString::CompareNoCase(const CString& other) const
{
    const size_t n = std::min(m_text.size(), other.m_text.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be.
        const int a = std::tolower(static_cast<unsigned char>(m_text[i]));
        const int b = std::tolower(static_cast<unsigned char>(other.m_text[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // With no difference in the common part, the shorter text sorts first: "ab" before "ABC".
    if (m_text.size() == other.m_text.size())
        return 0;
    return m_text.size() < other.m_text.size() ? -1 : 1;
}

CString operator+(const CString& a, const CString& b) { return CString(a.str() + b.str()); }
// A null pointer joins as an empty text, since std::string may not be given one.
CString operator+(const CString& a, const char* b) { return CString(a.str() + (b ? b : "")); }
CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.str()); }
CString operator+(const CString& a, char b) { return CString(a.str() + b); }
