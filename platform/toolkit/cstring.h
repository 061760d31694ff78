#pragma once
// The toolkit's text type: a byte string with the operations the console's
// code uses. Indexes and lengths count bytes; Find returns -1 when absent.

#include <compare>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}
    // Explicit, so that a number handed where a text is expected does not
    // silently become a one-character text.
    explicit CString(char ch, int repeat = 1) : m_text(repeat > 0 ? repeat : 0, ch) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Writes text over this one, keeping the storage when it is large enough.
    void Assign(std::string_view text) { m_text.assign(text); }
    // The bytes, for code that builds a text in place in storage it reuses.
    std::string& Bytes() { return m_text; }
    void Swap(CString& other) noexcept { m_text.swap(other.m_text); }
    const char* GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    char GetAt(int index) const;
    char operator[](int index) const { return GetAt(index); }

    int Find(const CString& sub, int start = 0) const;
    int Find(char ch, int start = 0) const;
    // Start of the last occurrence of sub, or -1.
    int ReverseFind(const CString& sub) const;
    int ReverseFind(char ch) const;

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    int Compare(const CString& other) const { return m_text.compare(other.m_text); }
    int CompareNoCase(const CString& other) const;

    CString& operator+=(const CString& other)
    {
        m_text += other.m_text;
        return *this;
    }
    CString& operator+=(const char* other)
    {
        m_text += other ? other : "";
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_text += ch;
        return *this;
    }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_text <=> b.m_text; }

private:
    std::string m_text;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
