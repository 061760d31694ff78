#pragma once
// The backup script's ten lines in one place: the definition they hold, the
// rendering of each line as the wizard writes it, and a reader that takes
// them apart with the Tcl library's list parser without ever evaluating
// anything. The wizard writes every value as held (no escaping), so the
// reader accepts exactly what the wizard would write and refuses the rest
// with the line number and the reason.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Builds the bytes of a script line by line into one buffer, each line
// ending in CR LF and every value copied as held. The three lists of lines
// 6 to 8 are written element by element straight into the buffer: no
// temporary string per element, and counts are formatted in place.
class BackupScriptText {
public:
    void Reserve(std::size_t bytes) { m_bytes.reserve(bytes); }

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

    const std::string& Bytes() const { return m_bytes; }
    std::string Take() { return std::move(m_bytes); }

    // What Element adds for a value of this length, and the most Count adds:
    // for sizing the buffer before writing.
    static constexpr std::size_t ElementBytes(std::size_t valueLength) { return valueLength + 3; }
    static constexpr std::size_t kMaxCountBytes = 20 + 3;
    // The bytes of every line but the lists' elements and the variable values.
    static constexpr std::size_t kFixedBytes = 128;

private:
    void Line(std::string_view text);
    void EndLine() { m_bytes.append("\r\n", 2); }

    std::string m_bytes;
};

// The ten lines the wizard would write for this definition. Command words
// are joined by one blank each, as a person types a command.
std::string RenderBackupScript(const BackupDefinition& definition);

// Reads a script: lines end in CR LF (LF alone is accepted), exactly ten of
// them. Lines 1 to 3 and 10 are plain text; lines 4 to 9 go through
// Tcl_SplitList at their fixed depths. Line 3 is only compared with the
// connect template, never stored or quoted in a refusal. Throws
// BackupScriptError for a script the wizard would not write.
BackupDefinition ReadBackupScript(std::string_view bytes);
