/*
 * Loads a text file of keyed SQL entries and turns an entry plus a parameter set into finished
 * statement text or a query with values to bind. LoadFile runs one RepositoryReader, which checks
 * each line as it reads it and each entry as a whole once the next key or the end of the file
 * closes it. Render and Bind later rely on those checks: parameters are numbered without gaps,
 * each keeps one type, and queries hold only number and literal placeholders. Both look the key
 * up, check the parameter count, then walk the prepared placeholders or pieces. Refusals are
 * raised through Fail, before any SQL is handed out.
 */
#include "lumsql/lumrepository.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "toolkit/exceptions.h"
#include "toolkit/file.h"
#include "tov/tovutility.h"

namespace {

// Since this cannot return, checks such as the one in Require can go straight on to use the value
// they tested, without an else branch.
[[noreturn]] void Fail(const std::string& description) { throw COleDispatchException(CString(description)); }

// The position just after a string literal starting at pos, or npos.
size_t SkipLiteral(std::string_view text, size_t pos)
{
    if (pos >= text.size() || text[pos] != '\'')
        return std::string_view::npos;
    // A quote ends the literal only if no second quote follows it. For 'it''s' the quotes at 3 and
    // 4 are taken as a pair, the one at 6 closes, and the result is 7.
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] != '\'')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '\'') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return std::string_view::npos;
}

// Accepts only whole literals joined by exactly a comma and one blank, because the text goes into
// the statement unquoted. Anything outside the quotes other than that separator or the outer
// parentheses makes the list invalid.
bool IsMemberList(std::string_view text)
{
    if (text.empty())
        return true;
    std::string_view list = text;
    if (text.front() == '(') {
        if (text.size() < 2 || text.back() != ')')
            return false;
        list = text.substr(1, text.size() - 2);
        if (list.empty())
            return true;
    }
    // For ('a', 'b') the list inside the parentheses is 'a', 'b': the first literal ends at 3, the
    // separator moves pos to 5, and the second ends at 8, the list's size. After a trailing
    // separator pos equals the size, so SkipLiteral returns npos and the list is refused.
    size_t pos = 0;
    for (;;) {
        pos = SkipLiteral(list, pos);
        if (pos == std::string_view::npos)
            return false;
        if (pos == list.size())
            return true;
        if (list.substr(pos, 2) != ", ")
            return false;
        pos += 2;
    }
}

// Succeeds only if the whole text was consumed: from_chars stops quietly at the first character it
// cannot use, so 12x would otherwise pass as 12. A value outside the range of long long comes back
// as an error code.
bool ParseNumber(std::string_view text, long long& value)
{
    if (text.empty() || text.front() == '+')
        return false;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

bool IsDecimal(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // The cast matters: isdigit is undefined for negative values, which bytes above 127 become
    // where char is signed.
    for (const char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
    }
    return true;
}

bool IsSizing(std::string_view text)
{
    if (text.empty() || text == "REUSE")
        return true;
    // The shortest size is SIZE 1K, 7 characters, so the length test guarantees at least one
    // character between the prefix and the unit. For SIZE 10M the part checked starts at 5 and is
    // 2 long: 10.
    if (!text.starts_with("SIZE ") || text.size() < 7)
        return false;
    const char unit = text.back();
    return (unit == 'K' || unit == 'M') && IsDecimal(text.substr(5, text.size() - 6));
}

// text as a string literal: between single quotes, each quote inside doubled.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '\'';
    // Runs between quotes go in whole: a name rarely holds a quote.
    for (size_t quote = text.find('\''); quote != std::string_view::npos; quote = text.find('\'')) {
        // Each run is copied up to and including its quote, then one more quote is added. For it's
        // the loop appends it'' and leaves s, so the full result is 'it''s'.
        out.append(text.substr(0, quote + 1)).append(1, '\'');
        text.remove_prefix(quote + 1);
    }
    out.append(text).append(1, '\'');
}

std::string Plural(int count, const char* word) { return std::to_string(count) + " " + word + (count == 1 ? "" : "s"); }

std::string TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The empty name is refused as well, so a bare [] in the file is not a key.
bool IsKey(std::string_view key)
{
    if (key.empty())
        return false;
    for (const char ch : key) {
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_')
            return false;
    }
    return true;
}

// Reads the file entry by entry, remembering where each part came from so
// that a fault names its line.
class RepositoryReader {
public:
    // A reader serves for one Read: the line counter and open entry carry on from where they were,
    // and the finished entries are moved out at the end.
    explicit RepositoryReader(std::string path) : m_path(std::move(path)) {}

    std::map<std::string, LumRepositoryEntry> Read()
    {
        std::error_code error;
        // With the error code passed in, a path that cannot be examined gives false instead of a
        // filesystem exception, so it ends in the same message as a missing file.
        if (!std::filesystem::is_regular_file(m_path, error))
            Fail("The SQL repository '" + m_path +
                 "' does not exist. Check that the console's data folder (ZUNDER_HOME, or share/sorv of the "
                 "installation) holds sql/lumsql.rep, or reinstall the console.");
        const std::optional<std::string> bytes = AfxReadWholeFile(m_path);
        if (!bytes)
            Fail("The SQL repository '" + m_path + "' cannot be read. Check its permissions.");
        std::istringstream in(*bytes);
        std::string line;
        while (std::getline(in, line)) {
            ++m_lineNo;
            // getline splits at the line feed only, so a file with CRLF line ends leaves a
            // carriage return that would otherwise count as part of the line.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            ReadLine(line);
        }
        // No key line follows the last entry, so it has to be closed here; without this it would
        // be neither checked nor stored.
        Finish();
        return std::move(m_entries);
    }

private:
    // The line is a parameter because Finish reports faults after reading has moved on, and must
    // name the line where the placeholder or key stood.
    [[noreturn]] void Damaged(int lineNo, const std::string& what) const
    {
        Fail("The SQL repository '" + m_path + "' is damaged at line " + std::to_string(lineNo) + ": " + what +
             ". Correct that line or reinstall the repository.");
    }

    // The first character of the raw line decides its role, so indentation is tested on line and
    // not on trimmed. Blank lines and comments are skipped before that: they do not end an entry,
    // and an indented line starting with # is a comment, not a continuation.
    void ReadLine(const std::string& line)
    {
        const std::string trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#')
            return;
        if (line.front() == ' ' || line.front() == '\t') {
            if (!m_open || !m_hasKind)
                Damaged(m_lineNo, "an indented line continues the text of an entry, but no entry text precedes it");
            AddText(trimmed);
            return;
        }
        if (line.front() == '[') {
            // The previous entry is closed first, while m_current, m_parts and m_keyLine still
            // describe it. It is then in m_entries, so the duplicate test below also catches a key
            // repeated straight away.
            Finish();
            // A lone [ fails the first test, so the substr length is computed only for two
            // characters or more and cannot wrap below zero.
            if (trimmed.back() != ']' || !IsKey(std::string_view(trimmed).substr(1, trimmed.size() - 2)))
                Damaged(m_lineNo,
                        "'" + trimmed + "' is not an entry key; write it as [Key] with letters, digits and '_'");
            // Finish moved the last entry out of m_current, so it must be reset before it is
            // filled again.
            m_current = {};
            m_current.key = trimmed.substr(1, trimmed.size() - 2);
            if (m_entries.contains(m_current.key))
                Damaged(m_lineNo, "the key [" + m_current.key + "] is used twice");
            m_open = true;
            m_hasKind = false;
            m_keyLine = m_lineNo;
            m_parts.clear();
            return;
        }
        for (const auto& [prefix, kind] :
             {std::pair{"query:", LumEntryKind::Query}, std::pair{"statement:", LumEntryKind::Statement}}) {
            if (!std::string_view(line).starts_with(prefix))
                continue;
            if (!m_open)
                Damaged(m_lineNo, std::string("'") + prefix + "' must follow an entry key [Key]");
            if (m_hasKind)
                Damaged(m_lineNo, "the entry [" + m_current.key + "] has its text already");
            m_current.kind = kind;
            m_hasKind = true;
            AddText(TrimBlanks(std::string_view(line).substr(std::string_view(prefix).size())));
            return;
        }
        Damaged(m_lineNo,
                "'" + trimmed +
                    "' is neither an entry key [Key], 'query:', 'statement:', an indented continuation nor a comment");
    }

    // Adds one line's text to the open entry, joined to earlier lines by a single blank whatever
    // the indentation was. An empty text is accepted here, so query: may stand alone with its SQL
    // on the following lines; Finish refuses an entry that stays empty.
    void AddText(const std::string& text)
    {
        if (text.empty())
            return;
        std::vector<LumTemplatePiece> pieces;
        if (const std::string fault = LumSplitTemplate(text, pieces); !fault.empty())
            Damaged(m_lineNo, fault);
        if (!m_current.text.empty())
            m_current.text += ' ';
        m_current.text += text;
        // The pieces are kept per line only so that Finish can name the line of a bad placeholder;
        // the stored entry is split again from its joined text.
        m_parts.emplace_back(m_lineNo, std::move(pieces));
    }

    // Checks the open entry as a whole and stores it; does nothing when none is open, as before
    // the first key.
    void Finish()
    {
        if (!m_open)
            return;
        m_open = false;
        if (!m_hasKind || m_current.text.empty())
            Damaged(m_keyLine, "the entry [" + m_current.key +
                                   "] has no text; follow the key with 'query:' or 'statement:' and its text");
        std::map<int, LumParamType> types;
        for (const auto& [lineNo, pieces] : m_parts) {
            for (const LumTemplatePiece& piece : pieces) {
                if (!piece.isPlaceholder)
                    continue;
                const LumPlaceholder& placeholder = piece.placeholder;
                if (m_current.kind == LumEntryKind::Query && placeholder.type != LumParamType::Number &&
                    placeholder.type != LumParamType::Literal)
                    Damaged(lineNo,
                            std::string("the query [") + m_current.key + "] uses a " + LumParamTypeName(placeholder.type) +
                                " placeholder; a query binds values and takes number and literal placeholders only");
                // The first use of a number fixes its type and later uses must agree. Thus
                // {1:number} may appear twice, but {1:number} with {1:literal} is refused.
                const auto [known, inserted] = types.emplace(placeholder.index, placeholder.type);
                if (!inserted && known->second != placeholder.type)
                    Damaged(lineNo, "parameter " + std::to_string(placeholder.index) + " of [" + m_current.key +
                                        "] is used as " + LumParamTypeName(known->second) + " and as " +
                                        LumParamTypeName(placeholder.type));
                m_current.placeholders.push_back(placeholder);
                m_current.parameterCount = std::max(m_current.parameterCount, placeholder.index);
            }
        }
        // Using only {1:number} and {3:number} gives a count of 3 and is refused for the missing
        // 2. Because of this, Bind can size its values by parameterCount and know that each slot
        // gets filled.
        for (int index = 1; index <= m_current.parameterCount; ++index) {
            if (!types.contains(index))
                Damaged(m_keyLine, "the entry [" + m_current.key + "] uses parameter " +
                                       std::to_string(m_current.parameterCount) + " but not parameter " +
                                       std::to_string(index) + "; number the placeholders from 1 without gaps");
        }
        // Each line was checked as it was read, and no placeholder spans lines.
        LumSplitTemplate(m_current.text, m_current.pieces);
        if (m_current.kind == LumEntryKind::Query)
            m_current.boundSql = BoundSql(m_current.pieces);
        m_entries.emplace(m_current.key, std::move(m_current));
    }

    // The query's SQL is the same whatever values are bound, so it is made once.
    static std::string BoundSql(const std::vector<LumTemplatePiece>& pieces)
    {
        std::string sql;
        for (const LumTemplatePiece& piece : pieces) {
            // The number is kept in the marker, so a parameter used twice becomes ?1 in both
            // places and needs one value.
            if (piece.isPlaceholder)
                sql.append("?").append(std::to_string(piece.placeholder.index));
            else
                sql += piece.plain;
        }
        return sql;
    }

    // Between a key line and Finish, m_open is true and m_current, m_parts, m_hasKind and
    // m_keyLine belong to that one entry; m_entries holds only entries that passed every check.
    std::string m_path;
    int m_lineNo = 0;
    int m_keyLine = 0;
    bool m_open = false;
    bool m_hasKind = false;
    LumRepositoryEntry m_current;
    std::vector<std::pair<int, std::vector<LumTemplatePiece>>> m_parts;
    std::map<std::string, LumRepositoryEntry> m_entries;
};

const char* KindName(LumEntryKind kind) { return kind == LumEntryKind::Query ? "query" : "statement"; }

} // namespace

std::shared_ptr<const LumRepository> LumRepository::LoadFile(const std::string& path)
{
    // Filled while still modifiable and handed out as const. If reading raises, the caller gets no
    // partly loaded repository.
    auto repository = std::make_shared<LumRepository>();
    repository->m_path = path;
    repository->m_entries = RepositoryReader(path).Read();
    return repository;
}

std::shared_ptr<const LumRepository> LumRepository::LoadFromHome() { return LoadFile(HomePath()); }

std::string LumRepository::HomePath() { return TovUtility::GetZunderDataHome().str() + "/sql/lumsql.rep"; }

// Gives null for an unknown key. The pointer refers into this repository's map, so it must not
// outlive the repository.
const LumRepositoryEntry* LumRepository::Find(const CString& key) const
{
    const auto found = m_entries.find(key.str());
    return found == m_entries.end() ? nullptr : &found->second;
}

namespace {

// Turns the result of Find into a usable reference, or raises when the key is unknown or names the
// other kind. The advice in the second message depends on what the entry is, not on what was asked
// for.
const LumRepositoryEntry& Require(const LumRepositoryEntry* entry, const CString& key, const std::string& path,
                                  LumEntryKind kind)
{
    if (!entry)
        Fail("The SQL repository '" + path + "' has no entry '" + key.str() +
             "'. Check the key, or install a repository that has it. Nothing was run.");
    if (entry->kind != kind) {
        Fail("'" + key.str() + "' is a " + KindName(entry->kind) + " of the SQL repository, not a " + KindName(kind) +
             (entry->kind == LumEntryKind::Query
                  ? ": it returns rows and is run as a data action, not executed or shown as a statement."
                  : ": it changes the instance and returns no rows; run it as a void action.") +
             " Nothing was run.");
    }
    return *entry;
}

// A null set counts as no parameters. Passing this check therefore means in is not null whenever
// the entry has a placeholder, which lets Render and Bind use it without testing again.
void CheckCount(const LumRepositoryEntry& entry, const LumParamSet* in)
{
    const int given = in ? in->GetCount() : 0;
    if (given == entry.parameterCount)
        return;
    const std::string takes = entry.key + " takes " + Plural(entry.parameterCount, "parameter") + ", but " +
                              std::to_string(given) + (given == 1 ? " was" : " were") + " given";
    if (given < entry.parameterCount)
        Fail("Parameter " + std::to_string(given + 1) + " of " + entry.key + " is missing: " + takes +
             ". Nothing was run.");
    // GetItem counts from 0, so parameterCount is the index of the first surplus item. If an entry
    // takes 2 and 4 are given, parameter 3 is the one quoted.
    Fail("Parameter " + std::to_string(entry.parameterCount + 1) + " of " + entry.key + " ('" +
         in->GetItem(entry.parameterCount).str() + "') is one too many: " + takes + ". Nothing was run.");
}

[[noreturn]] void BadParameter(const LumRepositoryEntry& entry, int index, const std::string& shouldBe,
                               const std::string& value)
{
    Fail("Parameter " + std::to_string(index) + " of " + entry.key + " must be " + shouldBe + ", but it is '" + value +
         "'. Nothing was run.");
}

// The form is tested before the conversion so that each fault gets its own message: abc fails the
// first test, while a string of digits too large for long long fails the second.
long long CheckedNumber(const LumRepositoryEntry& entry, int index, const std::string& value)
{
    long long number = 0;
    if (!IsDecimal(value))
        BadParameter(entry, index, "a decimal number", value);
    if (!ParseNumber(value, number))
        BadParameter(entry, index, "a decimal number of at most 18 digits", value);
    return number;
}

// Checks the form of a clause or number, which stands in the statement as given.
void CheckWritesAsGiven(const LumRepositoryEntry& entry, const LumPlaceholder& placeholder, const std::string& value)
{
    switch (placeholder.type) {
    case LumParamType::Number:
        // Only the check is wanted here; the number is dropped and Render writes the parameter's
        // own characters, so 007 stays 007 in a statement, whereas Bind passes on 7.
        CheckedNumber(entry, placeholder.index, value);
        return;
    case LumParamType::Members:
        if (!IsMemberList(value))
            BadParameter(entry, placeholder.index,
                         "a list of quoted file names separated by \", \", such as ('redo04a.log', 'redo04b.log')",
                         value);
        return;
    case LumParamType::Sizing:
        if (!IsSizing(value))
            BadParameter(entry, placeholder.index, "empty, REUSE or a size such as SIZE 500K or SIZE 10M", value);
        return;
    // Any text will do, since Render sends literals through AppendQuoted and does not call this
    // for them.
    case LumParamType::Literal:
        return;
    }
}

} // namespace

std::string LumRepository::Render(const CString& key, const LumParamSet* in) const
{
    std::string text;
    Render(key, in, text);
    return text;
}

void LumRepository::Render(const CString& key, const LumParamSet* in, std::string& text) const
{
    Render(Statement(key), in, text);
}

const LumRepositoryEntry& LumRepository::Statement(const CString& key) const
{
    return Require(Find(key), key, m_path, LumEntryKind::Statement);
}

void LumRepository::Render(const LumRepositoryEntry& entry, const LumParamSet* in, std::string& text) const
{
    // The count is checked before text is cleared, so a wrong count leaves the old text in place,
    // while a bad value found later leaves a partly written one. Callers should not use text after
    // either.
    CheckCount(entry, in);
    text.clear();
    // An empty clause takes one of its neighbouring blanks with it, so that
    // the statement reads as if the clause had never been written.
    bool dropLeadingBlank = false;
    for (const LumTemplatePiece& piece : entry.pieces) {
        if (!piece.isPlaceholder) {
            std::string_view plain = piece.plain;
            if (dropLeadingBlank && plain.starts_with(' '))
                plain.remove_prefix(1);
            dropLeadingBlank = false;
            text += plain;
            continue;
        }
        const std::string& value = in->GetItem(piece.placeholder.index - 1).str();
        if (piece.placeholder.type == LumParamType::Literal) {
            AppendQuoted(text, value);
            dropLeadingBlank = false;
            continue;
        }
        CheckWritesAsGiven(entry, piece.placeholder, value);
        if (!value.empty()) {
            text += value;
            dropLeadingBlank = false;
        } else if (!text.empty() && text.back() == ' ') {
            text.pop_back();
        } else {
            dropLeadingBlank = true;
        }
    }
}

// Values never enter the SQL text: the prepared boundSql is copied, and the value for marker ?N
// goes into slot N-1.
LumBoundQuery LumRepository::Bind(const CString& key, const LumParamSet* in) const
{
    const LumRepositoryEntry& entry = Require(Find(key), key, m_path, LumEntryKind::Query);
    CheckCount(entry, in);
    LumBoundQuery query;
    query.sql = entry.boundSql;
    query.values.resize(static_cast<size_t>(entry.parameterCount));
    // This walks appearances, not parameters, so a parameter used twice is checked and stored
    // twice with the same result.
    for (const LumPlaceholder& placeholder : entry.placeholders) {
        const int index = placeholder.index;
        const std::string& value = in->GetItem(index - 1).str();
        LumBoundQuery::Value& bound = query.values[static_cast<size_t>(index - 1)];
        if (placeholder.type == LumParamType::Number) {
            bound.isNumber = true;
            bound.number = CheckedNumber(entry, index, value);
        } else {
            // Only literals reach this branch, as Finish refuses other types in a query. The text
            // is stored as given, without the quote doubling that Render applies.
            bound.text = value;
        }
    }
    return query;
}
