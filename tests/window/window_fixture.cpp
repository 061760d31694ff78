/*
 * Builds the resources that the window tests run on and writes the log lines of the recording
 * pages. Before a test, the dialog templates and two bitmaps are written into a temporary folder,
 * which is then opened and registered as a resource module; only then is trace output redirected
 * into the fixture. After the test the trace sink is put back and the module list is cleared, so
 * nothing carries over to the next test.
 */
#include "window_fixture.h"

#include <filesystem>

#include "toolkit/modulelist.h"
#include "tov/tovutility.h"

namespace {

constexpr const char* kModuleName = "wintest";

// The ids here must agree with the constants in namespace wid, and the texts with what the tests
// expect, such as "&Go" in the probe lines.
constexpr const char* kTemplates = R"(# The window tests' own dialogs.
DIALOG 100 "Controls" 200 160
  EDIT 101 "" 10 10 80 12
  EDIT 102 "" 10 26 80 12
  PUSHBUTTON 103 "&Go" 100 10 40 14
  RADIO 111 "A1" 10 45 40 10 GROUP
  RADIO 112 "A2" 10 57 40 10
  RADIO 113 "A3" 10 69 40 10
  RADIO 121 "B1" 60 45 40 10 GROUP
  RADIO 122 "B2" 60 57 40 10
  CHECKBOX 131 "Check" 110 45 40 10
  LISTBOX 141 "" 10 85 60 40 NOTIFY
  LISTBOX 142 "" 80 85 60 40
  COMBOBOX 151 "" 150 85 40 60
  EDIT 161 "" 10 130 40 12 DISABLED
  PUSHBUTTON 162 "Hidden" 60 130 40 12 HIDDEN
  STATIC -1 "Label" 110 130 40 12
  PUSHBUTTON 40000 "Far" 150 130 40 12
END
DIALOG 200 "Radio group" 100 40
  RADIOGROUP 12531 "K|M" 10 10 60 12
  EDIT 101 "" 10 24 60 12
END
DIALOG 300 "Picture" 20 10
END
DIALOG 400 "Wizard 1" 100 40
  EDIT 101 "" 10 10 60 12
  PUSHBUTTON 103 "Go" 10 24 40 12
END
DIALOG 401 "Wizard 2" 100 40
  EDIT 101 "" 10 10 60 12
  PUSHBUTTON 103 "Go" 10 24 40 12
END
DIALOG 402 "Wizard 3" 100 40
  EDIT 101 "" 10 10 60 12
  PUSHBUTTON 103 "Go" 10 24 40 12
END
)";

std::string PictureXpm()
{
    // The header reads 4 wide, 3 high, 3 colours, 1 character per pixel. The row "rgbr" is red,
    // green, blue, red, the same as kPicture[0], so the two must be changed together.
    return "/* XPM */\n"
           "static const char *picture[] = {\n"
           "\"4 3 3 1\",\n"
           "\"r c #FF0000\",\n"
           "\"g c #00FF00\",\n"
           "\"b c #0000FF\",\n"
           "\"rgbr\",\n"
           "\"gbrg\",\n"
           "\"brgb\"\n"
           "};\n";
}

std::string WideXpm()
{
    // Thirty pixels of one colour, written twice for the two rows.
    const std::string row(30, 'x');
    return "/* XPM */\n\"30 2 1 1\",\n\"x c #123456\",\n\"" + row + "\",\n\"" + row + "\"\n";
}

} // namespace

const std::uint32_t kPicture[3][4] = {
    {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000},
    {0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00},
    {0x0000FF, 0xFF0000, 0x00FF00, 0x0000FF},
};

void WindowTest::SetUp()
{
    AfxResetModuleListForTests();
    const std::filesystem::path folder = dir / kModuleName;
    std::filesystem::create_directories(folder / "bitmaps");
    WriteFileBytes(folder / (std::string(kModuleName) + ".dlg"), kTemplates);
    // The file name is the bitmap's id. No file is written for kMissingBitmap, so looking it up
    // fails.
    WriteFileBytes(folder / "bitmaps" / "300.xpm", PictureXpm());
    WriteFileBytes(folder / "bitmaps" / "301.xpm", WideXpm());
    ASSERT_NE(AfxRegisterResourceModule(ResourceModule::Open(folder.string(), kModuleName)), nullptr);
    // The sink captures this fixture, so TearDown has to replace it before the fixture is
    // destroyed.
    m_previousSink = ZunSetTraceSink([this](std::string_view text) { trace += text; });
}

void WindowTest::TearDown()
{
    ZunSetTraceSink(std::move(m_previousSink));
    AfxResetModuleListForTests();
}

void RecordingPage::Record(const std::string& event, int id)
{
    CString text;
    GetDlgItemText(id, text);
    std::string line = event + " " + std::to_string(id) + " '" + text.str() + "'";
    // Without a state function the line ends after the text, as in "change 101 'ab'".
    if (state)
        line += " " + state();
    log.push_back(std::move(line));
}
