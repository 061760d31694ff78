// What the reader reads, the rendering writes back byte for byte.

#include <gtest/gtest.h>

#include "bdf/backupdefinition.h"

namespace {

TEST(RenderBackupScript, ReadingAndRenderingGiveTheSameBytes)
{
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
