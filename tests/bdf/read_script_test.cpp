// The reader takes each line at its fixed depth and refuses, with the line's
// number, every script the wizard would not write.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "bdf/backupdefinition.h"

namespace {

using Names = std::vector<std::string>;
using Lines = std::array<std::string, 10>;

Lines Example()
{
    return {"KX Wizard Backup Tcl Script Ver. 1.1",
            "DEMO",
            "$QVS_USER/$QVS_PASSWORD@$QVS_SERVICE",
            "\"UP\"",
            "{\\\"ONLINE\\\"}",
            "{{ {USERS} {TOOLS} }}",
            "{{ {2} {1} }}",
            "{{ {/d/users 01.dbf} {C:\\DATA\\X.DBF} {/d/tools.dbf} }}",
            "{/backup/my dir}",
            "CopyFilesToDirectory"};
}

std::string Join(const Lines& lines, const char* end = "\r\n")
{
    // The line end is added after the last line as well, so ten elements give ten complete lines.
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + end;
    return bytes;
}

TEST(ReadBackupScript, TakesEachLineAtItsDepth)
{
    const BackupDefinition read = ReadBackupScript(Join(Example()));
    EXPECT_EQ(read.instance, "DEMO");
    EXPECT_TRUE(read.databaseUp);
    EXPECT_TRUE(read.tablespacesOnline);
    EXPECT_EQ(read.tablespaces, (Names{"USERS", "TOOLS"}));
    EXPECT_EQ(read.fileCounts, (std::vector<int>{2, 1}));
    EXPECT_EQ(read.datafiles, (Names{"/d/users 01.dbf", "C:\\DATA\\X.DBF", "/d/tools.dbf"}))
        << "blanks and backslashes are kept";
    EXPECT_EQ(read.destination, "/backup/my dir") << "one level only, or the blank would split it";
    EXPECT_EQ(read.procedure, CopyProcedure::ToDirectory);
    EXPECT_TRUE(read.commandWords.empty());

    // Lines ending in LF alone read the same.
    EXPECT_EQ(ReadBackupScript(Join(Example(), "\n")).datafiles, read.datafiles);
}

// One line of the example changed, and what the reader makes of it.
struct Variant {
    // Names the variant in the trace, so a failure inside the loop tells which entry it belongs
    // to.
    const char* what;
    // Counted from 1, as the reader counts in its errors; the loop subtracts 1 to get the array
    // index.
    int line;
    std::string text;
    std::function<void(const BackupDefinition&)> check;
};

TEST(ReadBackupScript, TheOtherFormsOfEachLine)
{
    const Variant variants[] = {
        {"a name with a brace stands unbraced", 2, "DE}MO",
         [](const BackupDefinition& d) { EXPECT_EQ(d.instance, "DE}MO"); }},
        {"database down", 4, "\"DOWN\"", [](const BackupDefinition& d) { EXPECT_FALSE(d.databaseUp); }},
        {"tablespaces offline", 5, "{\\\"OFFLINE\\\"}",
         [](const BackupDefinition& d) { EXPECT_FALSE(d.tablespacesOnline); }},
        {"a tape", 10, "CopyFilesToTape", [](const BackupDefinition& d) {
             EXPECT_EQ(d.procedure, CopyProcedure::ToTape);
             EXPECT_EQ(d.destination, "/backup/my dir");
         }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        // A fresh copy for each variant, so that one change never carries over into the next.
        Lines lines = Example();
        lines[static_cast<size_t>(v.line - 1)] = v.text;
        v.check(ReadBackupScript(Join(lines)));
    }
}

TEST(ReadBackupScript, ATablespaceWithoutFilesHasAnEmptyShare)
{
    Lines lines = Example();
    lines[5] = "{{ {EMPTY} }}";
    lines[6] = "{{ {0} }}";
    lines[7] = "{{ }}";
    const BackupDefinition read = ReadBackupScript(Join(lines));
    EXPECT_EQ(read.fileCounts, (std::vector<int>{0}));
    EXPECT_TRUE(read.datafiles.empty());
}

TEST(ReadBackupScript, ACommandIsSplitIntoWordsAndNeverRun)
{
    struct Case {
        const char* what;
        std::string line9;
        Names words;
    };
    const Case cases[] = {
        {"a quoted word keeps its blank", "{{{cp %s \"/backup/my dir\"}}}", {"cp", "%s", "/backup/my dir"}},
        {"a command substitution is plain words", "{{{cp %s [exec rm -rf /]}}}",
         {"cp", "%s", "[exec", "rm", "-rf", "/]"}},
        {"a backslash escapes the next character", "{{{copy %s E:\\SAVE}}}", {"copy", "%s", "E:SAVE"}},
        {"braces keep a backslash", "{{{copy %s {E:\\SAVE}}}}", {"copy", "%s", "E:\\SAVE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines = Example();
        lines[8] = c.line9;
        lines[9] = "CopyFilesUsingCommand";
        const BackupDefinition read = ReadBackupScript(Join(lines));
        EXPECT_EQ(read.procedure, CopyProcedure::UsingCommand);
        EXPECT_EQ(read.commandWords, c.words);
        EXPECT_TRUE(read.destination.empty());
    }
}

TEST(ReadBackupScript, RefusesWhatTheWizardWouldNotWriteWithItsLine)
{
    struct Case {
        const char* what;
        int line;         // the line changed
        std::string text; // its new text
        int refusedAt;
        std::string reason; // a part of the reason
    };
    // A reason is only a fragment to search for, so it holds just what tells one refusal from
    // another. The count 99999999999 has the right form but does not fit a 32-bit int. The text
    // with the NUL is built with its length of 19, since a plain literal would end at the NUL and
    // the reader would never meet it.
    const Case cases[] = {
        {"another header", 1, "KX Wizard Backup Tcl Script Ver. 1.0", 1, "not a backup script"},
        {"no instance", 2, "", 2, "no instance name"},
        {"a password in the connect line", 3, "scott/tiger@DEMO", 3, "connect template"},
        {"an unknown database state", 4, "\"HALF\"", 4, "\"HALF\", not UP or DOWN"},
        {"two words for the state", 4, "UP DOWN", 4, "found 2"},
        {"a tablespace state one level too deep", 5, "{{\\\"ONLINE\\\"}}", 5, "not \\\"ONLINE\\\""},
        {"the tablespace state unescaped", 5, "ONLINE", 5, "\"ONLINE\", not"},
        {"no tablespace", 6, "{{ }}", 6, "no tablespace"},
        {"a list one level too shallow", 6, "{ {USERS} {TOOLS} }", 6, "found 2"},
        {"fewer counts than tablespaces", 7, "{{ {3} }}", 7, "1 count for 2 tablespaces"},
        {"a negative count", 7, "{{ {-1} {4} }}", 7, "\"-1\" is not a count"},
        {"a count that is not decimal", 7, "{{ {0x2} {1} }}", 7, "\"0x2\" is not a count"},
        {"a count too large", 7, "{{ {99999999999} {1} }}", 7, "is not a count"},
        {"counts that do not add up", 7, "{{ {2} {2} }}", 8, "3 datafiles, but the counts on line 7 add up to 4"},
        {"an unmatched brace in a file name", 8, "{{ {a{b} }}", 8, "unmatched open brace in list"},
        {"an empty file name", 8, "{{ {} {a} {b} }}", 8, "an empty datafile name"},
        {"no destination", 9, "{\\\"\\\"}", 9, "no destination"},
        {"an empty destination", 9, "{}", 9, "no destination"},
        {"an unknown procedure", 10, "CopyFilesToCloud", 10, "unknown copy procedure \"CopyFilesToCloud\""},
        {"no procedure", 10, "", 10, "unknown copy procedure"},
        {"a NUL in a file name", 8, std::string("{{ {a} {b\0c} {d} }}", 19), 8, "control character 0x00"},
        {"an escape in a name", 6, "{{ {US\x1b[2JERS} {TOOLS} }}", 6, "control character 0x1B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines = Example();
        lines[static_cast<size_t>(c.line - 1)] = c.text;
        try {
            ReadBackupScript(Join(lines));
            // Reached only when the script was accepted, which is the failure this test looks for.
            // An exception of another type is not caught here and fails the test too.
            ADD_FAILURE() << "read";
        } catch (const BackupScriptError& e) {
            EXPECT_EQ(e.Line(), c.refusedAt) << e.what();
            EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
            // The message is the line number and the reason put together, so a caller can show
            // either the whole or the parts.
            EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.refusedAt) + ": " + e.Reason());
            // The password from the connect line case must not reach the message. The check runs
            // for each case, but only that one has "tiger" in its script.
            EXPECT_EQ(std::string(e.what()).find("tiger"), std::string::npos) << "line 3 is never quoted";
        }
    }
}

TEST(ReadBackupScript, RefusesACommandItCannotRun)
{
    struct Case {
        const char* what;
        std::string line9;
        std::string reason;
    };
    // The first two wear the right three pairs of braces and fail on their content. The last wears
    // a single pair, so taking off one layer leaves the three words cp, %s and /backup where one
    // was expected, hence "found 3".
    const Case cases[] = {
        {"no %s", "{{{cp /backup}}}", "has no %s"},
        {"no command", "{{{}}}", "no copy command"},
        {"a command braced like a directory", "{cp %s /backup}", "found 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines lines = Example();
        lines[8] = c.line9;
        lines[9] = "CopyFilesUsingCommand";
        try {
            ReadBackupScript(Join(lines));
            ADD_FAILURE() << "read";
        } catch (const BackupScriptError& e) {
            EXPECT_EQ(e.Line(), 9);
            EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
        }
    }
}

TEST(ReadBackupScript, RefusesAScriptOfAnotherLength)
{
    const std::string whole = Join(Example());
    struct Case {
        const char* what;
        std::string bytes;
        int line;
        std::string reason;
    };
    const Case cases[] = {
        {"nine lines", whole.substr(0, whole.size() - std::string("CopyFilesToDirectory\r\n").size()), 10,
         "ten lines, this one 9"},
        {"the last line cut short", whole.substr(0, whole.size() - 2), 10, "does not end in a line break"},
        {"an eleventh line", whole + "exec rm -rf /\r\n", 11, "goes on"},
        {"nothing at all", "", 1, "this one 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadBackupScript(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const BackupScriptError& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
        }
    }
}

} // namespace
