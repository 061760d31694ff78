// What the navigator shows of the instance's state: the instance's and each
// tablespace's in the tree and the details list, sizes as a person reads them.

#include <filesystem>
#include <fstream>

#include <wx/app.h>
#include <wx/listctrl.h>

#include "console/gui/navigator.h"
#include "gui/gui_fixture.h"
#include "wxdesk/wx_convert.h"

namespace {

using Kind = NavigatorFrame::NodeKind;
namespace fs = std::filesystem;

// Checks how sizes and states are worded, first on the formatting function alone and then in the
// navigator's tree and details list. The second test changes the instance directly with files and
// statements, opens or reloads it in the frame, and reads the labels back. LabelOf also moves the
// selection, so the details text read after it belongs to the node just asked for.
TEST(ReadableSize, IsInTheLargestUnitThatReadsExactly)
{
    // The input is in kilobytes: 1536 / 1024 is exactly 1.5 and reads 1.5M, while 1025 has no
    // short exact value in M and stays 1025K. Below 1024 the unit is K, and -1 stands for a file
    // that is missing.
    for (const auto& [kb, shown] : {std::pair{0LL, "0K"},
                                    {1000LL, "1000K"},
                                    {1024LL, "1M"},
                                    {10240LL, "10M"},
                                    {1536LL, "1.5M"},
                                    {1025LL, "1025K"},
                                    {1048576LL, "1G"},
                                    {-1LL, "missing"}})
        EXPECT_EQ(NavigatorFrame::ReadableSize(kb), shown) << kb;
}

class StateTest : public GuiTest {
protected:
    // The frame is shown without an instance, so a test can prepare files and states before it
    // opens one.
    StateTest() : frame(new NavigatorFrame(desktop))
    {
        frame->SetPosition(wxPoint(0, 0));
        frame->Show();
    }
    // The idle pass carries out the deletion that Destroy only schedules, before the base fixture
    // goes away.
    ~StateTest() override
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Selects the node and leaves it selected. Unless exactly one item is selected afterwards the
    // result is empty, which fails the caller's comparison.
    std::string LabelOf(Kind kind, const std::string& key)
    {
        EXPECT_TRUE(frame->Select(kind, key)) << key;
        wxArrayTreeItemIds selected;
        frame->Tree()->GetSelections(selected);
        return selected.size() == 1 ? FromWx(frame->Tree()->GetItemText(selected[0])).str() : std::string();
    }
    NavigatorFrame* frame;
};

TEST_F(StateTest, TheTreeAndTheDetailsShowEachStateAndTheDatafilesSizes)
{
    LumInstance& instance = *demo.instance();
    std::string datafile;
    for (const auto& tablespace : instance.Tablespaces()) {
        if (tablespace.name == "USERS")
            datafile = tablespace.datafiles.front();
    }
    fs::path file(datafile);
    // A datafile listed with a relative path is taken from the instance's folder, not from the
    // directory the test runs in.
    if (file.is_relative())
        file = fs::path(instance.Folder()) / file;
    // 3 * 1024 * 1024 bytes are 3072K, shown as 3M. The temporary stream closes at the end of the
    // statement, so the full size is on disk before the instance is opened.
    std::ofstream(file, std::ios::binary) << std::string(3 * 1024 * 1024, 'x');
    instance.Execute("SET TABLESPACE 'TOOLS' OFFLINE");
    ASSERT_TRUE(frame->OpenInstance(instance.Folder()));

    EXPECT_EQ(LabelOf(Kind::Instance, ""), instance.Name() + "  (OPEN)");
    EXPECT_EQ(LabelOf(Kind::Tablespace, "TOOLS"), "TOOLS  (offline, set by hand)");
    EXPECT_EQ(LabelOf(Kind::Tablespace, "SYSTEM"), "SYSTEM  (online)");
    EXPECT_EQ(LabelOf(Kind::Datafile, datafile), fs::path(datafile).filename().string() + "  (3M)");
    // Describes the datafile selected by the line above. The tree label has just the file name,
    // while the details give the path as the instance lists it.
    EXPECT_EQ(frame->DetailsText(), "Datafile | Size | Tablespace | State\n" + datafile + " | 3M | USERS | online");
    EXPECT_EQ(LabelOf(Kind::Group, "1"), "Group 1  (1M)");
    // Called for its selection only; the label is not needed.
    LabelOf(Kind::Tablespaces, "");
    const std::string tablespaces = frame->DetailsText();
    EXPECT_EQ(tablespaces.substr(0, tablespaces.find('\n')), "Tablespace | State | Datafiles");
    EXPECT_NE(tablespaces.find("\nTOOLS | offline, set by hand | "), std::string::npos) << tablespaces;

    // A closed instance answers only its state: the tree says so and offers nothing below it.
    instance.Execute("CLOSE INSTANCE BY PROCESS 4242");
    // The statement went straight to the instance, so the navigator is told to read it again.
    frame->Reload();
    const wxTreeItemId root = frame->Tree()->GetRootItem();
    EXPECT_EQ(FromWx(frame->Tree()->GetItemText(root)).str(), instance.Name() + "  (CLOSED by backup run 4242)");
    EXPECT_EQ(frame->Tree()->GetChildrenCount(root), 0u);
    EXPECT_EQ(frame->DetailsText(),
              "Instance | State | Folder\n" + instance.Name() + " | CLOSED by backup run 4242 | " + instance.Folder());
    // Opens the instance again so that it is not left closed when the fixture is torn down.
    instance.Execute("OPEN INSTANCE");
}

} // namespace
