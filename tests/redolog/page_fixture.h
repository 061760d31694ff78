#pragma once
// The redo log pages in the console's property sheet, opened without a
// modal loop on the headless desktop, and the ids of their controls.

#include "kel/kelpropertypage.h"
#include "kel/kelpropertysheet.h"
#include "redolog/redolog_fixture.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrm.h"
#include "toolkit/controls.h"

using Action = UserAction;
using Kind = LumJournalEntry::Kind;

class PageTest : public RedoLogTest {
protected:
    // Opens the object's page in the property sheet, without a modal loop.
    void Open(KelObject& object)
    {
        ASSERT_TRUE(sheet.PrepareProperties(&object));
        ASSERT_TRUE(desktop.Show(sheet));
    }
    ~PageTest() override { desktop.Close(sheet); }

    void Do(const Action& action) { desktop.Perform(action); }
    CWnd& Page() { return desktop.Front(); }
    CWnd& Control(int id) { return *Page().GetDlgItem(id); }
    bool Enabled(int id) { return Control(id).IsWindowEnabled() != 0; }
    CString Text(int id) { return Control(id).GetWindowTextString(); }
    CListBox& List(int id) { return *Page().GetDlgItemAs<CListBox>(id); }
    CComboBox& Combo(int id) { return *Page().GetDlgItemAs<CComboBox>(id); }
    std::vector<std::string> Items(int id)
    {
        std::vector<std::string> items;
        for (int i = 0; i < List(id).GetCount(); ++i)
            items.push_back(List(id).GetTextString(i).str());
        return items;
    }

    // The objects outlive the sheet that shows them.
    SorvRedoLogGroup group;
    SorvRedoLogMember member;
    KelSessPropertySheet sheet{"Properties", nullptr, 0};
};

inline std::vector<std::string> MembersOf(SorvRedoLogGroup& group)
{
    std::vector<std::string> names;
    for (POSITION pos = group.GetFirstMemberPos(); pos;)
        names.push_back(group.GetNextMember(pos).str());
    return names;
}

enum : int {
    kName = 12528,
    kReuse = 12529,
    kSize = 12530,
    kUnits = 12531,
    kMembers = 12532,
    kFile = 12533,
    kAdd = 12534,
    kRemove = 12535,
    kBrowse = 12536,
    kSizeNumber = 12537,
    kMemberName = 12539,
    kGroups = 12538,
};
