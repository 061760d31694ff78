// The backup objects add one virtual operation, Backup, right after the
// framework's last; the host calls it through that slot. On this platform
// a pointer to a virtual member function holds 1 + its slot's byte offset.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "backup/sorvdatabase.h"
#include "backup/sorvdatafile.h"
#include "backup/sorvtablespace.h"

namespace {

template <class Pointer> long Slot(Pointer member)
{
    std::uintptr_t raw[2];
    static_assert(sizeof raw == sizeof member);
    std::memcpy(raw, &member, sizeof raw);
    return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

TEST(BackupSlot, BackupFollowsResetSessionInEveryBackupObject)
{
    const long after = Slot(&KelSessObject::ResetSession) + 1;
    EXPECT_EQ(Slot(&SorvObject::Backup), after);
    EXPECT_EQ(Slot(static_cast<int (SorvTablespace::*)()>(&SorvTablespace::Backup)), after);
    EXPECT_EQ(Slot(static_cast<int (SorvDatabase::*)()>(&SorvDatabase::Backup)), after);
    EXPECT_EQ(Slot(static_cast<int (SorvDatafile::*)()>(&SorvDatafile::Backup)), after);
}

} // namespace
