// The reader trusts nothing in the file: Tcl only splits lists here, no
// command is ever evaluated, and each line must have the one shape the
// wizard gives it.

#include <tcl.h>

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "bdf/backupdefinition.h"

namespace {

// Set once the calling thread has split a list, so that only such a thread
// gives anything back.
thread_local bool t_threadUsedTcl = false;

using Words = std::vector<std::string>;

// Splits lists with no interpreter at all; one is made only when a list is
// malformed, so that Tcl itself can say why.
class ListSplitter {
public:
    ListSplitter()
    {
        // The comma expression makes the call part of a function-local static's initialisation, so
        // it runs once per process even when several threads build their first splitter together.
        // Tcl must be set up this way before any other call into it.
        static const bool initialised = (Tcl_FindExecutable(nullptr), true);
        (void)initialised;
        // Set on every construction, outside the static above, because each thread has its own
        // flag and ReleaseReaderThreadData may have cleared it.
        t_threadUsedTcl = true;
    }
    ~ListSplitter()
    {
        if (m_interp)
            Tcl_DeleteInterp(m_interp);
    }
    ListSplitter(const ListSplitter&) = delete;
    ListSplitter& operator=(const ListSplitter&) = delete;

    // The text reaches Tcl as a C string, so callers must rule out NUL bytes first; otherwise the
    // rest of the text would be dropped unnoticed.
    Words Split(int line, const std::string& text) const
    {
        int count = 0;
        const char** elements = nullptr;
        if (Tcl_SplitList(nullptr, text.c_str(), &count, &elements) != TCL_OK)
            throw BackupScriptError(line, "not a Tcl list: " + WhyNotAList(text));
        // Tcl returns the pointers and the characters in one block: the words are copied out
        // before that block is released, and the single free covers both.
        Words words(elements, elements + count);
        Tcl_Free(reinterpret_cast<char*>(elements));
        return words;
    }

    // The one word inside depth levels of braces or quotes.
    std::string Unwrap(int line, std::string text, int depth) const
    {
        // Each pass strips one level: with depth 2, "{{A B}}" becomes "{A B}" and then "A B",
        // which List splits into A and B. An unbraced "A B" fails at level 1 with two words, and a
        // blank text fails with none.
        for (int level = 1; level <= depth; ++level) {
            const Words words = Split(line, text);
            if (words.size() != 1)
                throw BackupScriptError(line, "expected one word at level " + std::to_string(level) + ", found " +
                                                  std::to_string(words.size()));
            text = words.front();
        }
        return text;
    }

    // A list inside two pairs of braces, as lines 6 to 8 hold theirs.
    Words List(int line, const std::string& text) const { return Split(line, Unwrap(line, text, 2)); }

private:
    std::string WhyNotAList(const std::string& text) const
    {
        // Made at the first malformed list and kept for the destructor to delete, so well-formed
        // scripts never pay for an interpreter.
        if (!m_interp)
            m_interp = Tcl_CreateInterp();
        int count = 0;
        const char** elements = nullptr;
        // Splitting the same text again, now with an interpreter, leaves Tcl's reason in its
        // result. Success is not expected here, but its block must still be freed.
        if (Tcl_SplitList(m_interp, text.c_str(), &count, &elements) == TCL_OK) {
            Tcl_Free(reinterpret_cast<char*>(elements));
            return "malformed";
        }
        return Tcl_GetStringResult(m_interp);
    }

    // Mutable because the const Split creates it on its failure path.
    mutable Tcl_Interp* m_interp = nullptr;
};


std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

Words SplitLines(std::string_view bytes)
{
    Words lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const int number = static_cast<int>(lines.size()) + 1;
        if (number > kBackupScriptLines)
            throw BackupScriptError(number, "a backup script has ten lines, and this one goes on");
        if (end == std::string_view::npos)
            throw BackupScriptError(number, "the line does not end in a line break: the script may be cut short");
        std::string_view line = bytes.substr(start, end - start);
        // Just one CR is dropped. A second one stays in the line and is refused later as control
        // character 0x0D.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    if (lines.size() != static_cast<std::size_t>(kBackupScriptLines))
        throw BackupScriptError(static_cast<int>(lines.size()) + 1, "missing: a backup script has ten lines, this one " +
                                                                       std::to_string(lines.size()));
    return lines;
}

// The wizard refuses such values, and Tcl would read a NUL as the line's end.
void RefuseControlCharacters(const Words& lines)
{
    for (std::size_t at = 0; at < lines.size(); ++at) {
        for (const char c : lines[at]) {
            const auto code = static_cast<unsigned char>(c);
            // The comparison uses the unsigned code because a plain char may be signed, which
            // would make bytes from 0x80 up look negative and be refused. Tab passes.
            if ((code < 0x20 && c != '\t') || code == 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", code);
                throw BackupScriptError(static_cast<int>(at) + 1, std::string("holds the control character ") + hex);
            }
        }
    }
}

// The list parser yields an empty word for "{}", so an empty name can arrive inside a well-formed
// list.
void RefuseEmptyNames(int line, const Words& names, const char* what)
{
    for (const std::string& name : names) {
        if (name.empty())
            throw BackupScriptError(line, std::string("an empty ") + what + " name");
    }
}

std::vector<int> Counts(int line, const Words& words)
{
    std::vector<int> counts;
    counts.reserve(words.size());
    for (const std::string& word : words) {
        int count = -1;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), count);
        // Parsing must consume the whole word: "12x" stops early, "+3" does not parse, a number
        // too large for int sets the error, and "-1" parses but is negative.
        if (word.empty() || error != std::errc() || end != word.data() + word.size() || count < 0)
            throw BackupScriptError(line, "\"" + word + "\" is not a count of files (a decimal number of 0 or more)");
        counts.push_back(count);
    }
    return counts;
}

CopyProcedure Procedure(const std::string& name)
{
    for (const CopyProcedure procedure :
         {CopyProcedure::ToDirectory, CopyProcedure::ToTape, CopyProcedure::UsingCommand}) {
        if (name == CopyProcedureName(procedure))
            return procedure;
    }
    throw BackupScriptError(10, "unknown copy procedure \"" + name +
                                    "\"; expected CopyFilesToDirectory, CopyFilesToTape or CopyFilesUsingCommand");
}

} // namespace

BackupDefinition ReadBackupScript(std::string_view bytes)
{
    const Words lines = SplitLines(bytes);
    // Must come before any line is given to Tcl, since Split relies on there being no NUL.
    RefuseControlCharacters(lines);
    // Takes the 1-based numbers used in the messages; SplitLines has made sure that 1 to 10 exist.
    const auto line = [&lines](int number) -> const std::string& { return lines[static_cast<std::size_t>(number - 1)]; };

    if (line(1) != kBackupScriptHeader)
        throw BackupScriptError(1, "not a backup script: the first line is not \"" + std::string(kBackupScriptHeader) +
                                       "\"");
    BackupDefinition definition;
    definition.instance = line(2);
    if (definition.instance.empty())
        throw BackupScriptError(2, "no instance name");
    // The line itself is never quoted: it is where credentials would go.
    if (line(3) != kBackupScriptConnect)
        throw BackupScriptError(3, "not the connect template " + std::string(kBackupScriptConnect));

    const ListSplitter tcl;
    const std::string database = tcl.Unwrap(4, line(4), 1);
    if (database != "UP" && database != "DOWN")
        throw BackupScriptError(4, "the database state is \"" + database + "\", not UP or DOWN");
    definition.databaseUp = database == "UP";
    // Braces keep backslashes as they are, so the unwrapped word still holds \"ONLINE\" with both
    // backslashes, and the comparisons spell them out.
    const std::string tablespaces = tcl.Unwrap(5, line(5), 1);
    if (tablespaces != "\\\"ONLINE\\\"" && tablespaces != "\\\"OFFLINE\\\"")
        throw BackupScriptError(5, "the tablespace state is \"" + tablespaces + "\", not \\\"ONLINE\\\" or \\\"OFFLINE\\\"");
    definition.tablespacesOnline = tablespaces == "\\\"ONLINE\\\"";

    definition.tablespaces = tcl.List(6, line(6));
    if (definition.tablespaces.empty())
        throw BackupScriptError(6, "no tablespace is named");
    RefuseEmptyNames(6, definition.tablespaces, "tablespace");
    definition.fileCounts = Counts(7, tcl.List(7, line(7)));
    if (definition.fileCounts.size() != definition.tablespaces.size())
        throw BackupScriptError(7, Counted(definition.fileCounts.size(), "count", "counts") + " for " +
                                       Counted(definition.tablespaces.size(), "tablespace", "tablespaces") +
                                       " on line 6");
    definition.datafiles = tcl.List(8, line(8));
    RefuseEmptyNames(8, definition.datafiles, "datafile");
    // Summed in a wider type, as a few large counts would overflow an int. Counts of 2 and 1 call
    // for exactly three datafiles.
    unsigned long long total = 0;
    for (const int count : definition.fileCounts)
        total += static_cast<unsigned long long>(count);
    if (total != definition.datafiles.size())
        throw BackupScriptError(8, Counted(definition.datafiles.size(), "datafile", "datafiles") +
                                       ", but the counts on line 7 add up to " + std::to_string(total));

    // Line 10 decides how deep line 9 is.
    definition.procedure = Procedure(line(10));
    if (definition.procedure == CopyProcedure::UsingCommand) {
        // Three levels come off before the split: "{{{cp %s /b}}}" becomes "cp %s /b" and then the
        // words cp, %s and /b.
        definition.commandWords = tcl.Split(9, tcl.Unwrap(9, line(9), 3));
        if (definition.commandWords.empty())
            throw BackupScriptError(9, "no copy command");
        bool placeholder = false;
        // The placeholder may be part of a word, as in "if=%s".
        for (const std::string& word : definition.commandWords)
            placeholder = placeholder || word.find("%s") != std::string::npos;
        if (!placeholder)
            throw BackupScriptError(9, "the copy command has no %s where the name of the file to copy goes");
    } else {
        definition.destination = tcl.Unwrap(9, line(9), 1);
        // An empty destination can appear in two forms: "{}" unwraps to nothing, while {\"\"}
        // unwraps to two escaped quotes.
        if (definition.destination.empty() || definition.destination == "\\\"\\\"")
            throw BackupScriptError(9, "no destination");
    }
    return definition;
}

// A blank text gives an empty vector rather than an error; the check for a missing command belongs
// to ReadBackupScript.
std::vector<std::string> SplitCommandWords(std::string_view text)
{
    // Tcl reads a NUL as the text's end; such a command cannot be meant.
    if (text.find('\0') != std::string_view::npos)
        throw BackupScriptError(0, "the command holds a NUL character");
    const ListSplitter tcl;
    // The copy supplies the terminating NUL that Tcl needs and a string_view does not promise.
    return tcl.Split(0, std::string(text));
}

void ReleaseReaderThreadData()
{
    // On Linux the first thread's id equals the process id, which is how that thread is recognised
    // and left alone.
    if (!t_threadUsedTcl || gettid() == getpid())
        return;
    Tcl_FinalizeThread();
    // Clearing the flag turns a repeated call into a no-op until the thread builds another
    // ListSplitter.
    t_threadUsedTcl = false;
}
