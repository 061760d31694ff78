/*
 * Sets up the parts a GUI test works with and passes judgement when the test ends. Members are
 * built in the order they are declared, since the session needs the demo instance and the driver
 * needs the desktop. A test queues steps on the driver; TearDown runs what is left and turns
 * failures of the driver or desktop into test failures. The picture checks read a saved screenshot
 * and return an assertion result, so the reason reaches the test's message.
 */
#include "gui/gui_fixture.h"

#include <set>

#include <wx/image.h>
#include <wx/textctrl.h>

#include "toolkit/resourcemodule.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_page.h"
#include "wxdesk/wx_sheet.h"

GuiTest::GuiTest() : session(demo.repository(), demo.instance()), installed(desktop), driver(desktop) {}

GuiTest::~GuiTest() = default;

void GuiTest::TearDown()
{
    // The steps after a modal run's last press (letting it arrive) run here.
    if (!driver.Done())
        driver.RunUntilDone();
    EXPECT_EQ(driver.Failure(), "");
    EXPECT_TRUE(driver.Done()) << "steps were left that never ran";
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(desktop.Failures().empty()) << desktop.Failures().front();
}

std::string GuiTest::PreviewShown() const
{
    SheetDialog* sheet = desktop.FrontSheet();
    // Empty text stands for no sheet in front, a sheet without a statement box, and an empty box
    // alike.
    return sheet && sheet->Preview() ? FromWx(sheet->Preview()->GetValue()).str() : std::string();
}

std::string GuiTest::LastSent() const
{
    const auto& journal = session.GetJournal();
    // Walks from the newest entry back and stops at the first of kind Void, passing over entries
    // of other kinds.
    for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry) {
        if (entry->kind == LumJournalEntry::Kind::Void)
            return entry->text.str();
    }
    return {};
}

::testing::AssertionResult GuiTest::NotBlank(const std::string& png)
{
    wxImage image;
    if (!image.LoadFile(png, wxBITMAP_TYPE_PNG))
        return ::testing::AssertionFailure() << png << " is not a PNG file";
    std::set<unsigned long> colours;
    // A grid of every seventh pixel is enough to count colours: 800 x 600 takes 115 x 86 samples.
    for (int y = 0; y < image.GetHeight(); y += 7) {
        for (int x = 0; x < image.GetWidth(); x += 7)
            colours.insert((image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y));
    }
    if (colours.size() < 8)
        return ::testing::AssertionFailure() << png << " shows only " << colours.size() << " colours";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult GuiTest::ShowsPicture(const std::string& png, const PagePanel& panel)
{
    wxImage image;
    if (!image.LoadFile(png, wxBITMAP_TYPE_PNG))
        return ::testing::AssertionFailure() << png << " is not a PNG file";
    const CWnd::Surface& surface = panel.Page().GetSurface();
    const wxPoint origin = panel.GetScreenPosition();
    const wxColour shown = panel.GetBackgroundColour();
    const std::uint32_t back = (shown.Red() << 16) | (shown.Green() << 8) | shown.Blue();
    int painted = 0, same = 0, compared = 0;
    for (int y = 0; y < 128 && y < surface.height; ++y) {
        for (int x = 0; x < 96 && x < surface.width; ++x) {
            std::uint32_t want = surface.At(x, y);
            if (want != kPageBackground)
                ++painted;
            else // the page's background is shown in the desktop's colour
                want = back;
            // A pixel off the screenshot was not shown: it counts against.
            ++compared;
            const int sx = origin.x + x, sy = origin.y + y;
            if (sx < 0 || sy < 0 || sx >= image.GetWidth() || sy >= image.GetHeight())
                continue;
            const std::uint32_t got =
                (image.GetRed(sx, sy) << 16) | (image.GetGreen(sx, sy) << 8) | image.GetBlue(sx, sy);
            same += got == want;
        }
    }
    // A page that drew next to nothing would match a plain background, so agreement counts only
    // with enough painted pixels.
    if (painted < 500)
        return ::testing::AssertionFailure() << "the page drew only " << painted << " picture pixels";
    // Two in a hundred may differ: of the full 96 x 128 = 12288 pixels, at least 12042 have to
    // match.
    if (same < compared * 98 / 100)
        return ::testing::AssertionFailure()
               << png << ": only " << same << " of " << compared << " pixels of the picture are on the screen at "
               << origin.x << "," << origin.y;
    return ::testing::AssertionSuccess();
}
