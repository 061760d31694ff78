#pragma once
// The backup script's ten lines in one place: the definition they hold, the
// rendering of each line as the wizard writes it, and a reader that takes
// them apart with the Tcl library's list parser without ever evaluating
// anything. The wizard writes every value as held (no escaping), so the
// reader accepts exactly what the wizard would write and refuses the rest
// with the line number and the reason.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class CopyProcedure { ToDirectory, ToTape, UsingCommand };

struct BackupDefinition {
    std::string instance;                  // line 2, verbatim
    bool databaseUp = true;                // line 4: "UP" / "DOWN"
    bool tablespacesOnline = true;         // line 5: \"ONLINE\" / \"OFFLINE\"
    std::vector<std::string> tablespaces;  // line 6
    std::vector<int> fileCounts;           // line 7, one per tablespace, summing to datafiles.size()
    std::vector<std::string> datafiles;    // line 8, in tablespace order
    std::string destination;               // line 9 for ToDirectory / ToTape
    std::vector<std::string> commandWords; // line 9 for UsingCommand, split by the Tcl list rules
    CopyProcedure procedure = CopyProcedure::ToDirectory;
};

class BackupScriptError : public std::runtime_error {
public:
    // what() is "line N: reason".
    BackupScriptError(int line, std::string reason);
    int Line() const { return m_line; }
    const std::string& Reason() const { return m_reason; }

private:
    int m_line;
    std::string m_reason;
};

// Fixed texts of the format.
inline constexpr std::string_view kBackupScriptHeader = "KX Wizard Backup Tcl Script Ver. 1.1";
inline constexpr std::string_view kBackupScriptConnect = "$QVS_USER/$QVS_PASSWORD@$QVS_SERVICE";
inline constexpr int kBackupScriptLines = 10;

// The name line 10 gives the procedure.
std::string_view CopyProcedureName(CopyProcedure procedure);

// Builds the bytes of a script line by line, each line ending in CR LF and
// every value copied as held. The three lists of lines 6 to 8 are written
// element by element straight into the buffer: no temporary string per
// element, and counts are formatted in place. With a sink, the bytes are
// handed on in pieces of about a chunk as they are made, so that a long
// script never stands whole in memory and the buffer stays in the cache.
class BackupScriptText {
public:
    using Sink = std::function<void(std::string_view)>;
    static constexpr std::size_t kChunkBytes = 256 * 1024;

    BackupScriptText() = default;
    explicit BackupScriptText(Sink sink, std::size_t chunk = kChunkBytes);

    void Reserve(std::size_t bytes);

    // Lines 1 to 3: the header, the instance's name, the connect template.
    void Head(std::string_view instance);
    // Line 4: the database state between double quotes.
    void DatabaseState(std::string_view state);
    // Line 5: the tablespace state between escaped double quotes and braces.
    void TablespaceState(std::string_view state);
    // Lines 6 to 8: BeginList, one Element or Count per item, EndList.
    void BeginList();
    void Element(std::string_view value);
    void Count(std::size_t count);
    void EndList();
    // Line 9: the destination between braces; an empty one stands as {\"\"}.
    void Destination(std::string_view destination);
    // Line 10: the procedure's name as it stands.
    void Procedure(std::string_view name);

    // Hands what is held to the sink; call it once the last line is made.
    void Flush();

    // Without a sink: the whole script.
    std::string_view Bytes() const { return {m_bytes.data(), m_used}; }
    std::string Take();

    // What Element adds for a value of this length, and the most Count adds:
    // for sizing the buffer before writing.
    static constexpr std::size_t ElementBytes(std::size_t valueLength) { return valueLength + 3; }
    static constexpr std::size_t kMaxCountBytes = 20 + 3;
    // The bytes of every line but the lists' elements and the variable
    // values, with room for the longest procedure name.
    static constexpr std::size_t kFixedBytes = 160;

private:
    // Room for n more bytes at the end of what is written; the caller
    // fills it and moves m_used on.
    char* Room(std::size_t n)
    {
        if (m_bytes.size() - m_used < n)
            Grow(n);
        return m_bytes.data() + m_used;
    }
    void Grow(std::size_t n);
    void Append(std::string_view text);
    void Line(std::string_view text);
    void EndLine() { Append("\r\n"); }
    void Spill()
    {
        if (m_sink && m_used >= m_chunk)
            Flush();
    }

    // Grown ahead of what is written (m_used), so that each element is one
    // room check and plain copies.
    std::string m_bytes;
    std::size_t m_used = 0;
    Sink m_sink;
    std::size_t m_chunk = kChunkBytes;
};

// The ten lines the wizard would write for this definition. Command words
// are joined by one blank each, as a person types a command.
std::string RenderBackupScript(const BackupDefinition& definition);
// The same lines into text (which may hand them to a sink as they come).
void RenderBackupScript(const BackupDefinition& definition, BackupScriptText& text);

// Reads a script: lines end in CR LF (LF alone is accepted), exactly ten of
// them. Lines 1 to 3 and 10 are plain text; lines 4 to 9 go through
// Tcl_SplitList at their fixed depths. Line 3 is only compared with the
// connect template, never stored or quoted in a refusal. Throws
// BackupScriptError for a script the wizard would not write.
BackupDefinition ReadBackupScript(std::string_view bytes);

// Splits a command into words as the reader splits line 9's copy command:
// by the Tcl list rules (blanks between words; braces or double quotes
// around a word that holds blanks), never evaluating anything. Throws
// BackupScriptError (line 0; its Reason says why) for a text that is no list.
std::vector<std::string> SplitCommandWords(std::string_view text);

// Gives back what the reader's list parser keeps for the calling thread. A
// thread that read a script and is about to end calls it (Tcl makes its
// caches again should the thread read another); the program's first thread
// keeps them for its life, and a thread that never read a script has none.
void ReleaseReaderThreadData();
