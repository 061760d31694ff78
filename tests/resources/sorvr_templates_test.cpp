// The dialog templates of the installed resource module "sorvr", as the
// pages find them by id.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "toolkit/resourcemodule.h"
#include "tov/tovutility.h"

namespace {

// Checks the installed module's dialogs against what is expected of them by id. One test walks a
// table of controls and compares kind and flags, one derives the radio groups from control order
// and compares texts, and one checks the geometry of each dialog the module lists. Each test opens
// the module anew through the helper here, so none depends on another having run.
std::unique_ptr<ResourceModule> OpenInstalled()
{
    return ResourceModule::Open(TovUtility::GetZunderDataHome().str() + "/res/sorvr", "sorvr");
}

struct Expected {
    unsigned dialog;
    int id;
    ControlKind kind;
    unsigned flags; // flags that must be set
};

using K = ControlKind;
// A control is found by dialog and id together, because ids repeat between dialogs: 12529 and
// 12530 stand in both 12553 and 12554. A flag listed here must be set; a flag left out is not
// checked, apart from CF_DISABLED, CF_SORT and CF_HIDDEN, which the test looks at separately.
constexpr Expected kControls[] = {
    {12553, 12528, K::Edit, 0},
    {12553, 12529, K::Radio, CF_GROUP},
    {12553, 12530, K::Radio, 0},
    {12553, 12537, K::Edit, 0},
    {12553, 12531, K::RadioGroup, 0},
    {12553, 12532, K::ListBox, CF_NOTIFY},
    {12553, 12533, K::Edit, 0},
    {12553, 12534, K::PushButton, CF_DISABLED},
    {12553, 12535, K::PushButton, CF_DISABLED},
    {12553, 12536, K::PushButton, 0},
    {12554, 12539, K::Edit, 0},
    {12554, 12538, K::ComboBox, 0},
    {12554, 12529, K::Radio, CF_GROUP},
    {12554, 12530, K::Radio, 0},
    {12555, 12511, K::Radio, CF_GROUP},
    {12555, 12512, K::Radio, 0},
    {12555, 12513, K::Radio, CF_GROUP},
    {12555, 12514, K::Radio, 0},
    {12556, 12544, K::ListBox, CF_NOTIFY},
    {12556, 12547, K::ListBox, CF_NOTIFY},
    {12556, 12545, K::PushButton, CF_DISABLED},
    {12556, 12546, K::PushButton, CF_DISABLED},
    {12557, 12501, K::Radio, CF_GROUP},
    {12557, 12502, K::Radio, 0},
    {12557, 12503, K::Radio, 0},
    {12557, 12507, K::Edit, CF_DISABLED},
    {12557, 12506, K::Edit, 0},
    {12557, 12505, K::Edit, CF_DISABLED},
    {12557, 12516, K::Static, CF_DISABLED},
    {12557, 12518, K::Static, 0},
    {12557, 12600, K::Static, CF_DISABLED},
    {12557, 12522, K::Static, CF_DISABLED},
    {12558, 12524, K::Edit, 0},
    {12558, 12527, K::PushButton, 0},
};

// The radio groups of a dialog, by the rule of the template format.
std::vector<std::vector<int>> RadioGroups(const DialogTemplate& dialog)
{
    std::vector<std::vector<int>> groups;
    // Starts false so that the first radio button opens a group even without CF_GROUP;
    // groups.back() below relies on that.
    bool inGroup = false;
    for (const ControlTemplate& control : dialog.controls) {
        // Any other kind of control ends the running group, so the next radio button starts a new
        // one whatever its flags.
        if (control.kind != ControlKind::Radio) {
            inGroup = false;
            continue;
        }
        // In dialog 12555 the buttons 12511 and 12513 carry CF_GROUP, so 12511, 12512, 12513,
        // 12514 in that order give {12511, 12512} and {12513, 12514}.
        if (control.Has(CF_GROUP) || !inGroup)
            groups.emplace_back();
        groups.back().push_back(control.id);
        inGroup = true;
    }
    return groups;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: a control at x
// 96 is clear of an area that starts at 0 and is 96 wide.
bool Overlap(const ControlTemplate& a, int x, int y, int width, int height)
{
    return a.x < x + width && x < a.x + a.width && a.y < y + height && y < a.y + a.height;
}

} // namespace

TEST(SorvrTemplates, EveryControlIsThereWithItsKindAndFlags)
{
    const auto module = OpenInstalled();
    for (const Expected& row : kControls) {
        const DialogTemplate* dialog = module->FindDialog(row.dialog);
        ASSERT_NE(dialog, nullptr) << row.dialog;
        const ControlTemplate* control = dialog->FindControl(row.id);
        // Fatal, since the lines below read through the pointer; the checks on kind and flags are
        // not, so one run reports every wrong row up to a missing one.
        ASSERT_NE(control, nullptr) << row.dialog << "/" << row.id;
        EXPECT_EQ(control->kind, row.kind) << row.dialog << "/" << row.id << " is " << ControlKindName(control->kind);
        // Masking with the row's flags tolerates extra flags on the control; a row with 0 passes
        // here trivially.
        EXPECT_EQ(control->flags & row.flags, row.flags) << row.dialog << "/" << row.id;
        // Buttons and fields the table does not call disabled start enabled; no list sorts itself.
        if (!(row.flags & CF_DISABLED)) {
            EXPECT_FALSE(control->Has(CF_DISABLED)) << row.dialog << "/" << row.id;
        }
        EXPECT_FALSE(control->Has(CF_SORT) || control->Has(CF_HIDDEN)) << row.dialog << "/" << row.id;
    }
    // Compares the whole list in order, so a dialog added to the module, or ids listed in another
    // order, fails here even when all rows above pass.
    EXPECT_EQ(module->DialogIds(), (std::vector<unsigned>{12553, 12554, 12555, 12556, 12557, 12558}));
}

TEST(SorvrTemplates, RadioGroupsAndTexts)
{
    const auto module = OpenInstalled();
    using Groups = std::vector<std::vector<int>>;
    // The inner order counts as well: it is the order in which the buttons stand in the template.
    EXPECT_EQ(RadioGroups(*module->FindDialog(12553)), (Groups{{12529, 12530}}));
    EXPECT_EQ(RadioGroups(*module->FindDialog(12554)), (Groups{{12529, 12530}}));
    EXPECT_EQ(RadioGroups(*module->FindDialog(12555)), (Groups{{12511, 12512}, {12513, 12514}}));
    EXPECT_EQ(RadioGroups(*module->FindDialog(12557)), (Groups{{12501, 12502, 12503}}));

    const DialogTemplate& group = *module->FindDialog(12553);
    // The text comes back as one string with the bar still in it, not split into the two choices.
    EXPECT_EQ(group.FindControl(12531)->text, "K|M");
    EXPECT_EQ(group.FindControl(12529)->text, "Reuse existing files");
    EXPECT_EQ(group.FindControl(12534)->text, "&Add");
    EXPECT_EQ(module->FindDialog(12556)->FindControl(12545)->text, "&Add >");
    EXPECT_EQ(module->FindDialog(12556)->FindControl(12546)->text, "< &Remove");
    EXPECT_EQ(module->FindDialog(12557)->FindControl(12522)->text, "Write %s where the file name goes.");
}

TEST(SorvrTemplates, LayoutFitsAndWizardPagesLeaveThePictureFree)
{
    const auto module = OpenInstalled();
    for (unsigned id : module->DialogIds()) {
        const DialogTemplate& dialog = *module->FindDialog(id);
        // Only these four dialogs are held to the picture rule; 12553 and 12554 may use the upper
        // left corner.
        const bool wizardPage = id >= 12555 && id <= 12558;
        for (size_t i = 0; i < dialog.controls.size(); ++i) {
            const ControlTemplate& c = dialog.controls[i];
            // Static controls can share an id, so the message names a control by its position as
            // well as by id and text.
            const std::string where = std::to_string(id) + " control #" + std::to_string(i) + " (" +
                                      std::to_string(c.id) + " \"" + c.text.str() + "\")";
            EXPECT_LE(c.x + c.width, dialog.width) << where;
            EXPECT_LE(c.y + c.height, dialog.height) << where;
            if (wizardPage) {
                // A control passes when it starts at x 96 or further right, or at y 128 or further
                // down. Group boxes are held to this too, as they are skipped only after it.
                EXPECT_FALSE(Overlap(c, 0, 0, 96, 128)) << where << " covers the page picture";
            }
            // Group boxes frame other controls; nothing else may cover another control.
            if (c.kind == ControlKind::GroupBox)
                continue;
            // Starting at i + 1 looks at each pair once and never compares a control with itself.
            for (size_t j = i + 1; j < dialog.controls.size(); ++j) {
                const ControlTemplate& d = dialog.controls[j];
                if (d.kind != ControlKind::GroupBox) {
                    EXPECT_FALSE(Overlap(c, d.x, d.y, d.width, d.height)) << where << " overlaps control #" << j;
                }
            }
        }
    }
}
