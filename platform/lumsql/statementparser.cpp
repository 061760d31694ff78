/*
 * Turns the text of one statement into a LumStatement, reading from left to right without going
 * back. Read picks the statement by its first word, then calls the Accept methods for optional
 * parts and the Expect methods for required ones; these look at the next token through Peek, which
 * has Lex cut it from the text on demand. Faults end in Refuse, which throws with the position, an
 * excerpt and the form to write. Whether a group, file or tablespace exists is not looked at here.
 */
#include "lumsql/statementparser.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <deque>

#include "toolkit/exceptions.h"

namespace {

struct Token {
    enum class Kind { Word, Number, Literal, Open, Close, Comma, End };
    Kind kind = Kind::End;
    std::string text; // a word in capitals, or a literal's value
    long long number = 0;
    char unit = 0; // 'K' or 'M' written right after a number
    // Index from 0 of the token's first character, or the text's length for End; Refuse shows it
    // counted from 1.
    size_t pos = 0;
};

// Shown by a refusal that comes before the first word has settled which statement is meant.
constexpr const char* kForms = "CREATE LOG GROUP <n> MEMBERS ('<file>', ...) [SIZE <n>K|M | REUSE], "
                               "ADD LOG MEMBERS '<file>', ... [REUSE] TO LOG GROUP <n>, DROP LOG GROUP <n>, "
                               "RENAME LOG MEMBER '<old>' TO '<new>', DROP LOG MEMBER '<file>', COMMIT, "
                               "CLOSE INSTANCE [BY PROCESS <n>], OPEN INSTANCE, "
                               "SET TABLESPACE '<name>' OFFLINE [BY PROCESS <n>] | ONLINE, "
                               "BEGIN BACKUP OF TABLESPACE '<name>' [BY PROCESS <n>] or "
                               "END BACKUP OF TABLESPACE '<name>'";

bool IsWordChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }

class StatementReader {
public:
    // Only a reference is kept, so text must outlive the reader.
    explicit StatementReader(const std::string& text) : m_text(text) {}

    LumStatement Read()
    {
        LumStatement statement;
        const Token& first = Peek();
        if (first.kind == Token::Kind::End)
            Refuse(first, "the statement is empty");
        if (AcceptWord("CREATE")) {
            m_form = "CREATE LOG GROUP <n> MEMBERS ('<file>', ...) [SIZE <n>K|M | REUSE]";
            statement.verb = LumStatement::Verb::CreateLogGroup;
            ExpectWord("LOG");
            ExpectWord("GROUP");
            statement.group = ExpectPlainNumber("a group number");
            ExpectWord("MEMBERS");
            if (Peek().kind != Token::Kind::Open)
                Refuse(Peek(), "the member list of a new group goes between '(' and ')'");
            Next();
            // An empty pair of brackets is read as a group with no members; the reader does not
            // refuse it.
            if (Peek().kind != Token::Kind::Close)
                statement.members = ReadMemberList();
            if (Peek().kind != Token::Kind::Close)
                Refuse(Peek(), "expected ',' and another file name, or ')' to close the member list");
            Next();
            if (AcceptWord("SIZE")) {
                statement.hasSize = true;
                statement.sizeKb = ExpectSize();
            } else if (AcceptWord("REUSE")) {
                statement.reuse = true;
            }
        } else if (AcceptWord("ADD")) {
            m_form = "ADD LOG MEMBERS '<file>', ... [REUSE] TO LOG GROUP <n>";
            statement.verb = LumStatement::Verb::AddLogMembers;
            ExpectWord("LOG");
            ExpectWord("MEMBERS");
            // The list is optional to the reader: ADD LOG MEMBERS TO LOG GROUP 2 leaves members
            // empty.
            if (Peek().kind == Token::Kind::Literal)
                statement.members = ReadMemberList();
            if (AcceptWord("REUSE"))
                statement.reuse = true;
            // Tested by itself so that SIZE, which CREATE allows, is refused with its own reason
            // rather than the general one below.
            if (IsWord(Peek(), "SIZE"))
                Refuse(Peek(), "new members take the size of their group, so ADD LOG MEMBERS has no SIZE");
            if (!IsWord(Peek(), "TO"))
                Refuse(Peek(), statement.members.empty() ? "expected a quoted file name or TO"
                                                         : "expected ',' and another file name, REUSE or TO");
            Next();
            ExpectWord("LOG");
            ExpectWord("GROUP");
            statement.group = ExpectPlainNumber("a group number");
        } else if (AcceptWord("DROP")) {
            m_form = "DROP LOG GROUP <n> or DROP LOG MEMBER '<file>'";
            ExpectWord("LOG");
            if (AcceptWord("GROUP")) {
                statement.verb = LumStatement::Verb::DropLogGroup;
                statement.group = ExpectPlainNumber("a group number");
            } else if (AcceptWord("MEMBER")) {
                statement.verb = LumStatement::Verb::DropLogMember;
                statement.file = ExpectLiteral("the quoted name of the member file");
            } else {
                Refuse(Peek(), "expected GROUP or MEMBER");
            }
        } else if (AcceptWord("RENAME")) {
            m_form = "RENAME LOG MEMBER '<old>' TO '<new>'";
            statement.verb = LumStatement::Verb::RenameLogMember;
            ExpectWord("LOG");
            ExpectWord("MEMBER");
            statement.file = ExpectLiteral("the quoted name of the member file");
            ExpectWord("TO");
            statement.newFile = ExpectLiteral("the quoted new name of the file");
        } else if (AcceptWord("COMMIT")) {
            m_form = "COMMIT";
            statement.verb = LumStatement::Verb::Commit;
        } else if (!ReadStateStatement(statement)) {
            Refuse(first, "expected CREATE, ADD, DROP, RENAME, COMMIT, CLOSE, OPEN, SET, BEGIN or END");
        }
        // Without this, a valid statement followed by more text, such as COMMIT COMMIT, would be
        // accepted and the rest ignored.
        if (Peek().kind != Token::Kind::End)
            Refuse(Peek(), "expected the end of the statement");
        return statement;
    }

private:
    // The statements of the instance's and tablespaces' states; false when
    // the first word starts none of them.
    bool ReadStateStatement(LumStatement& statement)
    {
        if (AcceptWord("CLOSE")) {
            m_form = "CLOSE INSTANCE [BY PROCESS <n>]";
            statement.verb = LumStatement::Verb::CloseInstance;
            ExpectWord("INSTANCE");
            ReadProcess(statement);
        } else if (AcceptWord("OPEN")) {
            m_form = "OPEN INSTANCE";
            statement.verb = LumStatement::Verb::OpenInstance;
            ExpectWord("INSTANCE");
        } else if (AcceptWord("SET")) {
            m_form = "SET TABLESPACE '<name>' OFFLINE [BY PROCESS <n>] or SET TABLESPACE '<name>' ONLINE";
            ExpectWord("TABLESPACE");
            statement.tablespace = ExpectLiteral("the quoted name of the tablespace");
            if (AcceptWord("OFFLINE")) {
                statement.verb = LumStatement::Verb::SetTablespaceOffline;
                ReadProcess(statement);
            } else if (AcceptWord("ONLINE")) {
                statement.verb = LumStatement::Verb::SetTablespaceOnline;
            } else {
                Refuse(Peek(), "expected OFFLINE or ONLINE");
            }
        } else if (const bool begin = AcceptWord("BEGIN"); begin || AcceptWord("END")) {
            // The right side of || runs only when BEGIN was not taken, so a false begin means that
            // END was.
            m_form = begin ? "BEGIN BACKUP OF TABLESPACE '<name>' [BY PROCESS <n>]" : "END BACKUP OF TABLESPACE '<name>'";
            statement.verb = begin ? LumStatement::Verb::BeginTablespaceBackup : LumStatement::Verb::EndTablespaceBackup;
            ExpectWord("BACKUP");
            ExpectWord("OF");
            ExpectWord("TABLESPACE");
            statement.tablespace = ExpectLiteral("the quoted name of the tablespace");
            if (begin)
                ReadProcess(statement);
        } else {
            // No token has been consumed and no form set, so Read can refuse at the first word and
            // show the whole list of forms.
            return false;
        }
        return true;
    }

    // Reads an optional BY PROCESS <n>; without BY, process keeps its 0, which means none.
    void ReadProcess(LumStatement& statement)
    {
        if (!AcceptWord("BY"))
            return;
        ExpectWord("PROCESS");
        statement.process = ExpectPlainNumber("a process number");
        // A 0 would be taken for no process, so it is refused along with negative numbers. The
        // number is consumed already, so the refusal points one token back.
        if (statement.process <= 0)
            Refuse(m_tokens[m_next - 1], "a process number is 1 or more");
    }

    // Raises the refusal for the text at pos. The excerpt has at most 20 characters, with dots
    // only when more follow: for COMMIT % the fault is at index 7, shown as position 8 with the
    // excerpt "%", and the form shown is that of COMMIT.
    [[noreturn]] void Refuse(size_t pos, const std::string& what) const
    {
        std::string where;
        if (pos >= m_text.size()) {
            where = "at the end";
        } else {
            where = "at \"" + m_text.substr(pos, 20) + (m_text.size() - pos > 20 ? "...\"" : "\"");
        }
        throw COleDispatchException(CString("The statement \"" + m_text + "\" cannot be read at position " +
                                            std::to_string(pos + 1) + " (" + where + "): " + what + ". Write it as " +
                                            (m_form ? m_form : kForms) + ". Nothing was run."));
    }
    [[noreturn]] void Refuse(const Token& token, const std::string& what) const { Refuse(token.pos, what); }

    // Reads the token at m_lexPos; tokens are read only as the reader needs
    // them, so that faults are reported in reading order.
    Token Lex()
    {
        size_t& pos = m_lexPos;
        while (pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[pos])))
            ++pos;
        Token token;
        token.pos = pos;
        if (pos == m_text.size())
            return token;
        const char ch = m_text[pos];
        if (ch == '(' || ch == ')' || ch == ',') {
            token.kind = ch == '(' ? Token::Kind::Open : ch == ')' ? Token::Kind::Close : Token::Kind::Comma;
            ++pos;
        } else if (ch == '\'') {
            token.kind = Token::Kind::Literal;
            pos = ReadLiteral(pos, token.text);
        } else if (ch == '-' || std::isdigit(static_cast<unsigned char>(ch))) {
            // Tested before words, so a word can hold digits but cannot start with one.
            token.kind = Token::Kind::Number;
            pos = ReadNumber(pos, token);
        } else if (IsWordChar(ch)) {
            token.kind = Token::Kind::Word;
            // Words are stored in capitals, so create and CREATE are the same to IsWord; literals
            // keep their case.
            while (pos < m_text.size() && IsWordChar(m_text[pos]))
                token.text += static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[pos++])));
        } else {
            Refuse(pos, std::string("the character '") + ch + "' has no place in a statement");
        }
        return token;
    }

    // Appends the value of the literal whose opening quote is at start and returns the index after
    // its closing quote. A doubled quote stands for one: 'a''b' gives a'b, and from start 0 the
    // result is 6.
    size_t ReadLiteral(size_t start, std::string& value) const
    {
        for (size_t pos = start + 1; pos < m_text.size(); ++pos) {
            if (m_text[pos] != '\'') {
                value += m_text[pos];
            } else if (pos + 1 < m_text.size() && m_text[pos + 1] == '\'') {
                value += '\'';
                ++pos;
            } else {
                return pos + 1;
            }
        }
        // The search has run to the end of the text, so the refusal points at the opening quote
        // instead.
        Refuse(start, "the quoted text has no closing quote; write a quote inside it as ''");
    }

    // Reads an optional '-', the digits and a unit, and returns the index after them. The number
    // is not scaled by its unit here; ExpectSize does that.
    size_t ReadNumber(size_t start, Token& token) const
    {
        size_t pos = start + (m_text[start] == '-' ? 1 : 0);
        const size_t digits = pos;
        while (pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[pos])))
            ++pos;
        if (pos == digits)
            Refuse(start, "a '-' must be followed by the digits of a number");
        const auto parsed = std::from_chars(m_text.data() + start, m_text.data() + pos, token.number);
        // The characters are known to be digits by now, so the one failure left is a value outside
        // the range of long long.
        if (parsed.ec != std::errc())
            Refuse(start, "the number is too large");
        // The letter is a unit only when nothing of a word follows it: 10M gives 10 and 'M', while
        // in 10MB the M stays unread and the check below refuses the number.
        if (pos < m_text.size() &&
            (m_text[pos] == 'K' || m_text[pos] == 'M' || m_text[pos] == 'k' || m_text[pos] == 'm') &&
            (pos + 1 == m_text.size() || !IsWordChar(m_text[pos + 1]))) {
            token.unit = static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[pos])));
            ++pos;
        }
        if (pos < m_text.size() && IsWordChar(m_text[pos]))
            Refuse(start, "a number is written with decimal digits only, followed by K or M for a size");
        return pos;
    }

    const Token& Peek()
    {
        if (m_next == m_tokens.size())
            m_tokens.push_back(Lex());
        return m_tokens[m_next];
    }
    const Token& Next()
    {
        const Token& token = Peek();
        // End is never consumed, so Peek keeps returning it however often it is asked.
        if (token.kind != Token::Kind::End)
            ++m_next;
        return token;
    }

    // The word must be given in capitals, as Lex stores them. A quoted 'SIZE' does not match,
    // because its kind is Literal.
    static bool IsWord(const Token& token, const char* word)
    {
        return token.kind == Token::Kind::Word && token.text == word;
    }

    // Consumes the next token only on a match, so a chain of calls can try one word after another
    // on the same token.
    bool AcceptWord(const char* word)
    {
        if (!IsWord(Peek(), word))
            return false;
        Next();
        return true;
    }

    void ExpectWord(const char* word)
    {
        if (!AcceptWord(word))
            Refuse(Peek(), std::string("expected ") + word);
    }

    // Refuses a number with a unit, such as 3K. A negative number passes; a caller with a lower
    // limit tests it afterwards, as ReadProcess does.
    long long ExpectPlainNumber(const char* what)
    {
        const Token& token = Peek();
        if (token.kind != Token::Kind::Number || token.unit)
            Refuse(token, std::string("expected ") + what + ", written in decimal digits");
        Next();
        return token.number;
    }

    long long ExpectSize()
    {
        const Token& token = Peek();
        if (token.kind != Token::Kind::Number)
            Refuse(token, "expected a size such as 500K or 10M");
        if (!token.unit)
            Refuse(token, "a size needs its unit right after the number: K for kilobytes or M for megabytes");
        // Checked before the multiplication, because signed overflow is undefined behaviour; the
        // number may be negative, so both ends need a limit.
        if (token.unit == 'M' && (token.number > LLONG_MAX / 1024 || token.number < LLONG_MIN / 1024))
            Refuse(token, "the size is too large");
        Next();
        // The result is in kilobytes: 10M gives 10240 and 500K gives 500.
        return token.unit == 'M' ? token.number * 1024 : token.number;
    }

    std::string ExpectLiteral(const char* what)
    {
        const Token& token = Peek();
        if (token.kind != Token::Kind::Literal)
            Refuse(token, std::string("expected ") + what + " between single quotes");
        Next();
        return token.text;
    }

    // Needs at least one name, so callers that allow an empty list look at the next token first.
    // After a comma another name is required, so a trailing comma is refused.
    std::vector<std::string> ReadMemberList()
    {
        std::vector<std::string> members;
        members.push_back(ExpectLiteral("a file name"));
        while (Peek().kind == Token::Kind::Comma) {
            Next();
            members.push_back(ExpectLiteral("a file name after ','"));
        }
        return members;
    }

    const std::string& m_text;
    std::deque<Token> m_tokens; // references stay valid as tokens are added
    size_t m_lexPos = 0;
    size_t m_next = 0;
    // Null until the first word is recognized; from then on refusals show this form instead of
    // kForms.
    const char* m_form = nullptr;
};

} // namespace

LumStatement ParseLumStatement(const std::string& text) { return StatementReader(text).Read(); }
