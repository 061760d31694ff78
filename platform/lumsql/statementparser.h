#pragma once
// Reads one text of the instance's statement language (see luminstance.h)
// into its parts. A text that does not read raises COleDispatchException
// showing the statement and where it went wrong; the rules of the
// dictionary are the instance's business, not the reader's.

#include <string>
#include <vector>

struct LumStatement {
    enum class Verb {
        CreateLogGroup,
        AddLogMembers,
        DropLogGroup,
        RenameLogMember,
        DropLogMember,
        Commit,
        // The states a backup sets and puts back.
        CloseInstance,
        OpenInstance,
        SetTablespaceOffline,
        SetTablespaceOnline,
        BeginTablespaceBackup,
        EndTablespaceBackup,
    };
    Verb verb = Verb::Commit;
    long long group = 0;
    std::vector<std::string> members; // CREATE LOG GROUP, ADD LOG MEMBERS
    bool reuse = false;
    bool hasSize = false;
    long long sizeKb = 0;
    std::string file;    // DROP LOG MEMBER, and the old name of RENAME
    std::string newFile; // RENAME
    std::string tablespace; // SET TABLESPACE, BEGIN and END BACKUP
    long long process = 0;  // BY PROCESS: the backup runner that set the state, 0 for none
};

LumStatement ParseLumStatement(const std::string& text);
