#pragma once
// The SQL repository: statements kept under keys in a text file below the
// installation home (sql/lumsql.rep). Each placeholder is typed, so that no
// parameter can change what a statement does except through a clause whose
// form the repository checks:
//
//   {N:number}   parameter N must be a decimal integer (optional '-')
//   {N:literal}  parameter N is any text; it is written as a string literal
//                between single quotes with every single quote doubled, or,
//                in a query, bound as a value
//   {N:members}  parameter N is a list of string literals separated by ", ",
//                bare or between "(" and ")"; the empty list is allowed
//   {N:sizing}   parameter N is empty, "REUSE" or "SIZE <integer>K|M"
//
// File format: "[Key]" starts an entry, the next line "query:" or
// "statement:" followed by the text (continued on following indented
// lines). '#' starts a comment line. A query is SQL run on the instance's
// dictionary with its placeholders bound; a statement is a text in the
// instance's statement language, rendered with its parameters and executed.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lumsql/lumparamset.h"
#include "lumsql/lumtemplate.h"

enum class LumEntryKind { Query, Statement };

struct LumRepositoryEntry {
    std::string key;
    LumEntryKind kind = LumEntryKind::Statement;
    std::string text;                         // as written in the file
    std::vector<LumPlaceholder> placeholders; // in order of appearance
    std::vector<LumTemplatePiece> pieces;     // the text split, made once at load
    int parameterCount = 0;                   // highest index used
    std::string boundSql;                     // a query's text with ?N for {N:...}, made once at load
};

// A query ready to run: SQL with ?1, ?2 ... and the values to bind (texts;
// numbers are bound as integers).
struct LumBoundQuery {
    std::string sql;
    struct Value {
        bool isNumber = false;
        long long number = 0;
        std::string text;
    };
    std::vector<Value> values;
};

class LumRepository {
public:
    // Reads a repository file; a missing file or a malformed entry raises
    // COleDispatchException naming the file and the line.
    static std::shared_ptr<const LumRepository> LoadFile(const std::string& path);
    // The repository of the installation home.
    static std::shared_ptr<const LumRepository> LoadFromHome();
    static std::string HomePath();

    const LumRepositoryEntry* Find(const CString& key) const;

    // The text of a statement with its parameters written in. Unknown key,
    // a missing or extra parameter, or a parameter of the wrong form raise
    // COleDispatchException naming the key and the parameter.
    std::string Render(const CString& key, const LumParamSet* in) const;
    // The same into text, reusing its storage (a preview is rendered at
    // every keystroke); on a failure text holds nothing of use.
    void Render(const CString& key, const LumParamSet* in, std::string& text) const;
    // The statement under key (a query or an unknown key raise as Render
    // does), and the rendering of one found so; the entries of a repository
    // stay where they are for its life, so a caller may keep the statement.
    const LumRepositoryEntry& Statement(const CString& key) const;
    void Render(const LumRepositoryEntry& statement, const LumParamSet* in, std::string& text) const;
    // A query with its parameters checked and bound (same errors).
    LumBoundQuery Bind(const CString& key, const LumParamSet* in) const;

private:
    std::string m_path;
    std::map<std::string, LumRepositoryEntry> m_entries;
};
