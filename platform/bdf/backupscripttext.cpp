#include "bdf/backupdefinition.h"

#include <charconv>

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

void BackupScriptText::Line(std::string_view text)
{
    m_bytes.append(text);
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
    m_bytes += '"';
    m_bytes.append(state);
    m_bytes += '"';
    EndLine();
}

void BackupScriptText::TablespaceState(std::string_view state)
{
    m_bytes.append("{\\\"");
    m_bytes.append(state);
    m_bytes.append("\\\"}");
    EndLine();
}

void BackupScriptText::BeginList() { m_bytes.append("{{ "); }

void BackupScriptText::Element(std::string_view value)
{
    m_bytes += '{';
    m_bytes.append(value);
    m_bytes.append("} ");
}

void BackupScriptText::Count(std::size_t count)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    m_bytes += '{';
    m_bytes.append(digits, end);
    m_bytes.append("} ");
}

void BackupScriptText::EndList()
{
    m_bytes.append("}}");
    EndLine();
}

void BackupScriptText::Destination(std::string_view destination)
{
    if (destination.empty()) {
        Line("{\\\"\\\"}");
        return;
    }
    m_bytes += '{';
    m_bytes.append(destination);
    m_bytes += '}';
    EndLine();
}

void BackupScriptText::Procedure(std::string_view name) { Line(name); }

std::string RenderBackupScript(const BackupDefinition& definition)
{
    std::string destination = definition.destination;
    if (definition.procedure == CopyProcedure::UsingCommand) {
        // The wizard holds a command as {{command}}, and line 9 braces it once more.
        destination = "{{";
        for (std::size_t word = 0; word < definition.commandWords.size(); ++word)
            destination += (word ? " " : "") + definition.commandWords[word];
        destination += "}}";
    }
    BackupScriptText text;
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
    return text.Take();
}
