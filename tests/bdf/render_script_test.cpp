// What the reader reads, the rendering writes back byte for byte.

#include <gtest/gtest.h>

#include "bdf/backupdefinition.h"

namespace {

TEST(RenderBackupScript, ReadingAndRenderingGiveTheSameBytes)
{
    // Between them the two scripts take both forms of each choice: database up and down,
    // tablespaces online and offline, a directory and a command. The second also has a tablespace
    // with no files and names with a blank, which must come back inside their braces.
    const std::string scripts[] = {
        "KX Wizard Backup Tcl Script Ver. 1.1\r\nSALES\r\n$QVS_USER/$QVS_PASSWORD@$QVS_SERVICE\r\n\"UP\"\r\n"
        "{\\\"ONLINE\\\"}\r\n{{ {USERS} {TOOLS} }}\r\n{{ {2} {1} }}\r\n"
        "{{ {D:\\DATA\\USERS01.DBF} {D:\\DATA\\USERS02.DBF} {D:\\DATA\\TOOLS01.DBF} }}\r\n{D:\\BACKUP}\r\n"
        "CopyFilesToDirectory\r\n",
        "KX Wizard Backup Tcl Script Ver. 1.1\r\nDEMO\r\n$QVS_USER/$QVS_PASSWORD@$QVS_SERVICE\r\n\"DOWN\"\r\n"
        "{\\\"OFFLINE\\\"}\r\n{{ {EMPTY} {MY TS} }}\r\n{{ {0} {1} }}\r\n{{ {/d/a b.dbf} }}\r\n"
        "{{{cp %s /backup}}}\r\nCopyFilesUsingCommand\r\n",
    };
    for (const std::string& script : scripts)
        EXPECT_EQ(RenderBackupScript(ReadBackupScript(script)), script);
}

} // namespace

namespace {

// Handed on in pieces, the lines are the same bytes, whatever the chunk.
TEST(RenderBackupScript, PiecesHandedToASinkMakeTheWholeScript)
{
    BackupDefinition definition;
    definition.instance = "DEMO";
    definition.destination = "/backup";
    // The number of files goes 0, 1, 2 and round again, so empty shares lie between filled ones.
    // The 50 tablespaces get 49 files in all, and the counts match the list.
    for (int ts = 0; ts < 50; ++ts) {
        definition.tablespaces.push_back("TS" + std::to_string(ts));
        definition.fileCounts.push_back(ts % 3);
        for (int file = 0; file < ts % 3; ++file)
            definition.datafiles.push_back("/d/ts" + std::to_string(ts) + "_" + std::to_string(file) + ".dbf");
    }
    const std::string whole = RenderBackupScript(definition);
    // Three sizes are smaller than the script and one is larger, so both the cut and the uncut
    // case occur.
    for (const std::size_t chunk : {1u, 7u, 64u, 100000u}) {
        SCOPED_TRACE(chunk);
        std::string joined;
        int pieces = 0;
        BackupScriptText text(
            [&](std::string_view piece) {
                joined += piece;
                ++pieces;
            },
            chunk);
        RenderBackupScript(definition, text);
        // Compared as soon as the rendering returns, so the last, partly filled piece must have
        // been handed on by then.
        EXPECT_EQ(joined, whole);
        // More than one piece is expected exactly when the script is longer than the chunk.
        EXPECT_EQ(pieces > 1, chunk < whole.size());
    }
}

} // namespace
