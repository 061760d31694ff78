/*
 * Writes the ten lines of a backup script into one buffer. RenderBackupScript calls the line
 * methods in the script's order, which matters because each one just appends where the last
 * stopped. The buffer is kept larger than its text, and m_used marks where the text ends. With a
 * sink, a list element or count that fills the chunk sends the held text on, and a last Flush
 * sends the rest.
 */
#include "bdf/backupdefinition.h"

#include <algorithm>
#include <charconv>
#include <cstring>

// The base class is built first, so reason is read for what() before it is moved into m_reason.
BackupScriptError::BackupScriptError(int line, std::string reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason), m_line(line), m_reason(std::move(reason))
{
}

std::string_view CopyProcedureName(CopyProcedure procedure)
{
    switch (procedure) {
    case CopyProcedure::ToTape:
        return "CopyFilesToTape";
    case CopyProcedure::UsingCommand:
        return "CopyFilesUsingCommand";
    case CopyProcedure::ToDirectory:
        break;
    }
    return "CopyFilesToDirectory";
}

BackupScriptText::BackupScriptText(Sink sink, std::size_t chunk) : m_sink(std::move(sink)), m_chunk(chunk)
{
    // Room for a chunk and the element that fills it up.
    Reserve(chunk + chunk / 4);
}

void BackupScriptText::Reserve(std::size_t bytes)
{
    // The string's size is raised, not just its capacity, because Room measures the free space by
    // size().
    if (m_bytes.size() < bytes)
        m_bytes.resize(bytes);
}

// Doubling keeps the number of copies low, m_used + n wins for a long value, and 256 starts an
// empty buffer. With 256 bytes held, 250 used and 400 wanted, the new size is 650.
void BackupScriptText::Grow(std::size_t n) { m_bytes.resize(std::max({m_bytes.size() * 2, m_used + n, std::size_t(256)})); }

std::string BackupScriptText::Take()
{
    // The room beyond m_used holds no text and must be cut off before the string is handed out.
    m_bytes.resize(m_used);
    m_used = 0;
    return std::move(m_bytes);
}

void BackupScriptText::Flush()
{
    if (!m_sink || m_used == 0)
        return;
    m_sink(std::string_view(m_bytes.data(), m_used));
    // The same bytes are written over next, so a sink has to use or copy its view before it
    // returns.
    m_used = 0;
}

void BackupScriptText::Append(std::string_view text)
{
    char* at = Room(text.size());
    std::memcpy(at, text.data(), text.size());
    m_used += text.size();
}

void BackupScriptText::Line(std::string_view text)
{
    Append(text);
    EndLine();
}

void BackupScriptText::Head(std::string_view instance)
{
    Line(kBackupScriptHeader);
    Line(instance);
    Line(kBackupScriptConnect);
}

void BackupScriptText::DatabaseState(std::string_view state)
{
    Append("\"");
    Append(state);
    Append("\"");
    EndLine();
}

void BackupScriptText::TablespaceState(std::string_view state)
{
    // The backslashes go into the file itself: the line reads {\"ONLINE\"}.
    Append("{\\\"");
    Append(state);
    Append("\\\"}");
    EndLine();
}

// Two names give the line {{ {SYSTEM} {USERS} }}; EndList adds the closing pair.
void BackupScriptText::BeginList() { Append("{{ "); }

void BackupScriptText::Element(std::string_view value)
{
    // One request covers the value, its two braces and the blank: "USERS" needs 5 + 3 = 8 bytes.
    char* at = Room(ElementBytes(value.size()));
    *at++ = '{';
    std::memcpy(at, value.data(), value.size());
    at += value.size();
    *at++ = '}';
    *at++ = ' ';
    m_used = static_cast<std::size_t>(at - m_bytes.data());
    Spill();
}

void BackupScriptText::Count(std::size_t count)
{
    char* at = Room(kMaxCountBytes);
    *at++ = '{';
    // The largest 64-bit count has 20 digits, so to_chars cannot run out of room and its error
    // needs no test.
    at = std::to_chars(at, at + 20, count).ptr;
    *at++ = '}';
    *at++ = ' ';
    m_used = static_cast<std::size_t>(at - m_bytes.data());
    Spill();
}

void BackupScriptText::EndList()
{
    Append("}}");
    EndLine();
}

void BackupScriptText::Destination(std::string_view destination)
{
    if (destination.empty()) {
        Line("{\\\"\\\"}");
        return;
    }
    Append("{");
    Append(destination);
    Append("}");
    EndLine();
}

void BackupScriptText::Procedure(std::string_view name) { Line(name); }

std::string RenderBackupScript(const BackupDefinition& definition)
{
    std::size_t size = BackupScriptText::kFixedBytes + definition.instance.size() + definition.destination.size();
    for (const std::string& word : definition.commandWords)
        size += word.size() + 1;
    for (const std::string& name : definition.tablespaces)
        size += BackupScriptText::ElementBytes(name.size()) + BackupScriptText::kMaxCountBytes;
    for (const std::string& name : definition.datafiles)
        size += BackupScriptText::ElementBytes(name.size());
    BackupScriptText text;
    text.Reserve(size);
    RenderBackupScript(definition, text);
    return text.Take();
}

void RenderBackupScript(const BackupDefinition& definition, BackupScriptText& text)
{
    std::string destination = definition.destination;
    if (definition.procedure == CopyProcedure::UsingCommand) {
        // The wizard holds a command as {{command}}, and line 9 braces it once more.
        destination = "{{";
        // The words cp, %s and /mnt become {{cp %s /mnt}}, and Destination makes that {{{cp %s
        // /mnt}}}, the three levels ReadBackupScript unwraps.
        for (std::size_t word = 0; word < definition.commandWords.size(); ++word)
            destination += (word ? " " : "") + definition.commandWords[word];
        destination += "}}";
    }
    text.Head(definition.instance);
    text.DatabaseState(definition.databaseUp ? "UP" : "DOWN");
    text.TablespaceState(definition.tablespacesOnline ? "ONLINE" : "OFFLINE");
    text.BeginList();
    for (const std::string& name : definition.tablespaces)
        text.Element(name);
    text.EndList();
    text.BeginList();
    for (const int count : definition.fileCounts)
        text.Count(static_cast<std::size_t>(count));
    text.EndList();
    text.BeginList();
    for (const std::string& name : definition.datafiles)
        text.Element(name);
    text.EndList();
    text.Destination(destination);
    text.Procedure(CopyProcedureName(definition.procedure));
    // Only list items spill by themselves, so the last lines would never reach the sink without
    // this. With no sink it does nothing, and the text waits for Bytes or Take.
    text.Flush();
}
