// Dialog templates are data read from the installation: a page whose
// template lacks a control it uses, or makes it another kind, is not shown,
// and the trace names the template and the control.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backup/sorvtablespace.h"
#include "kel/kelpropertysheet.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrm.h"
#include "support/demo_session.h"
#include "toolkit/headless_desktop.h"
#include "toolkit/modulelist.h"
#include "toolkit/trace.h"
#include "tov/tovutility.h"

namespace {

class PageTemplates : public ::testing::Test {
protected:
    // The members are built in the order of their declaration, so traces is ready before the sink
    // that appends to it is installed. The call returns the sink it replaces, which is kept for
    // the destructor.
    PageTemplates()
        : installed(desktop), previousSink(AfxSetTraceSink([this](std::string_view text) { traces += text; }))
    {
    }
    // The sink captures this fixture, so it is replaced here, while the members still exist.
    // previousHandle stays null in a test that never called UseTemplatesWith.
    ~PageTemplates() override
    {
        AfxSetResourceHandle(previousHandle);
        AfxSetTraceSink(std::move(previousSink));
    }

    // The shipped templates with one text replaced, searched before the
    // shipped module.
    void UseTemplatesWith(const std::string& from, const std::string& to)
    {
        std::string text = ReadFileBytes(TovUtility::GetZunderHome().str() + "/res/sorvr/sorvr.dlg");
        // Only the first match is replaced. The searched text has to agree with the template file
        // down to the spaces between its columns, or the assertion below fails.
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::filesystem::create_directories(folder / "sorvr");
        WriteFileBytes(folder / "sorvr" / "sorvr.dlg", text);
        // The module is opened from the folder just written, so the file must be complete by now.
        // Making its handle the current one puts the damaged templates ahead of the shipped ones.
        const HINSTANCE damaged = AfxRegisterResourceModule(ResourceModule::Open((folder / "sorvr").string(), "sorvr"));
        ASSERT_NE(damaged, nullptr);
        previousHandle = AfxSetResourceHandle(damaged);
    }

    // Whether the sheet of the object with this dialog among its pages opens.
    bool Opens(unsigned dialog)
    {
        // All three objects are declared before the sheet, so the sheet is destroyed first and
        // never refers to an object that is gone.
        SorvRedoLogGroup group;
        SorvRedoLogMember member;
        SorvTablespace tablespace;
        KelSessPropertySheet sheet("Properties", nullptr, 0);
        bool prepared = false;
        // 12553 opens the group's sheet and 12554 the member's. Every other number opens the
        // tablespace wizard, so 12555 to 12558 are tested through the same sheet.
        if (dialog == 12553)
            prepared = group.Init("2", &session, 0).Succeeded() && sheet.PrepareProperties(&group);
        else if (dialog == 12554)
            prepared = member.Init("redo01a.log", &session, 0).Succeeded() && sheet.PrepareProperties(&member);
        else
            prepared = tablespace.Init("USERS", &session, 0).Succeeded() && sheet.PrepareWizard(&tablespace);
        // A failure to load the object or prepare the sheet is reported here, so that it is not
        // mistaken for a page refused because of its template.
        EXPECT_TRUE(prepared);
        const bool shown = desktop.Show(sheet);
        // A sheet that was shown is closed before the local objects behind its pages are
        // destroyed.
        if (shown)
            desktop.Close(sheet);
        return shown;
    }

    DemoInstance demo;
    // The session is built on the demo instance, which therefore has to be declared before it.
    FaultySession session{demo};
    HeadlessDesktop desktop;
    ScopedDesktop installed;
    TempDir folder;
    std::string traces;
    HINSTANCE previousHandle = nullptr;
    AfxTraceSink previousSink;
};

TEST_F(PageTemplates, ThePagesOfTheShippedTemplatesOpen)
{
    for (unsigned dialog : {12553u, 12554u, 12555u})
        EXPECT_TRUE(Opens(dialog)) << dialog << "\n" << traces;
}

// One damaged template: the dialog to open, the template text to replace, its replacement, and a
// part of the trace that must follow.
struct Damage {
    unsigned dialog;
    const char* from;
    const char* to;
    const char* traced;
};

class DamagedTemplate : public PageTemplates, public ::testing::WithParamInterface<Damage> {};

// The damaged templates are put in place before the sheet is built. A refusal alone would not show
// its reason, so the trace is searched for the expected control as well.
TEST_P(DamagedTemplate, IsNotShownAndTheTraceNamesTheControl)
{
    const Damage& damage = GetParam();
    UseTemplatesWith(damage.from, damage.to);
    EXPECT_FALSE(Opens(damage.dialog));
    EXPECT_NE(traces.find(damage.traced), std::string::npos) << traces;
    EXPECT_TRUE(desktop.EntriesOf(TranscriptEntry::Kind::PageShown).empty()) << "no page of the sheet was shown";
}

// The rows damage a template in two ways. Changing the word in front of an id gives the control
// another kind: COMBOBOX 12538 becomes LISTBOX 12538 and is reported as the wrong kind. Changing
// the id removes the control the page asks for: LISTBOX 12532 becomes 12999 and 12532 is reported
// as absent. The traced text may be just the start of the message, since it is searched for as a
// part.
INSTANTIATE_TEST_SUITE_P(
    EveryPage, DamagedTemplate,
    testing::Values(Damage{.dialog = 12554,
                           .from = "COMBOBOX   12538",
                           .to = "LISTBOX    12538",
                           .traced = "Dialog 12554 gives control 12538 as LISTBOX, but its page uses it as COMBOBOX"},
                    Damage{.dialog = 12553,
                           .from = "LISTBOX    12532",
                           .to = "LISTBOX    12999",
                           .traced = "Dialog 12553 has no control 12532 (LISTBOX), which its page uses"},
                    Damage{.dialog = 12553,
                           .from = "RADIOGROUP 12531 \"K|M\"",
                           .to = "EDIT       12531 \"\"",
                           .traced = "Dialog 12553 gives control 12531 as EDIT, but its page uses it as RADIOGROUP"},
                    Damage{.dialog = 12555,
                           .from = "RADIO      12512",
                           .to = "CHECKBOX   12512",
                           .traced = "Dialog 12555 gives control 12512 as CHECKBOX"},
                    Damage{.dialog = 12556,
                           .from = "LISTBOX    12547",
                           .to = "COMBOBOX   12547",
                           .traced = "Dialog 12556 gives control 12547 as COMBOBOX"},
                    // A later page of the wizard is checked before the first is shown.
                    Damage{.dialog = 12557,
                           .from = "EDIT       12507",
                           .to = "EDIT       12999",
                           .traced = "Dialog 12557 has no control 12507"},
                    Damage{.dialog = 12558,
                           .from = "EDIT       12524",
                           .to = "STATIC     12524",
                           .traced = "Dialog 12558 gives control 12524 as STATIC"}));

} // namespace
