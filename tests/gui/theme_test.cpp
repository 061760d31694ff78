// The pages in the desktop's own colours: every label reads against the
// background it is shown on, under a light theme and (as its own CTest
// entry runs it) under GTK_THEME=Adwaita:dark.

#include <algorithm>
#include <cmath>
#include <map>

#include <wx/image.h>
#include <wx/stattext.h>

#include "backup/sorvtablespace.h"
#include "gui/gui_fixture.h"
#include "support/tempdir.h"
#include "wxdesk/wx_page.h"
#include "wxdesk/wx_sheet.h"

namespace {

using Button = CPropertySheet::Button;

double Luminance(unsigned char r, unsigned char g, unsigned char b)
{
    auto channel = [](unsigned char c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

// The contrast of the rectangle's text with its background: its commonest
// colour is the background, the colour farthest from it in luminance the text.
double Contrast(const wxImage& image, const wxRect& area)
{
    std::map<unsigned long, int> counts;
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
            if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight())
                ++counts[(image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y)];
        }
    }
    if (counts.empty())
        return 0;
    auto lum = [](unsigned long c) { return Luminance(c >> 16, (c >> 8) & 0xFF, c & 0xFF); };
    const unsigned long back =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    double farthest = lum(back);
    for (const auto& [colour, count] : counts) {
        if (std::abs(lum(colour) - lum(back)) > std::abs(farthest - lum(back)))
            farthest = lum(colour);
    }
    const double light = std::max(farthest, lum(back)), dark = std::min(farthest, lum(back));
    return (light + 0.05) / (dark + 0.05);
}

TEST_F(GuiTest, EveryLabelOfThePagesReadsAgainstItsBackground)
{
    TempDir scratch;
    SorvTablespace tablespace;
    ASSERT_TRUE(tablespace.Init(DruString("USERS"), &session, 0).Succeeded());
    std::map<std::string, wxRect> labels;
    const std::string png = (scratch / "page.png").string();
    driver.OnPage(12555);
    driver.Then("find the labels", nullptr, [&] {
        PagePanel* panel = driver.Panel(12555);
        ASSERT_NE(panel, nullptr);
        for (wxWindow* child : panel->GetChildren()) {
            if (auto* label = dynamic_cast<wxStaticText*>(child); label && !label->GetLabel().empty())
                labels[label->GetLabel().utf8_string()] = label->GetScreenRect();
        }
    });
    driver.Capture(png);
    driver.Press(Button::Cancel);
    driver.Start();
    EXPECT_EQ(tablespace.Backup(), 0);

    ASSERT_FALSE(labels.empty());
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
    for (const auto& [text, area] : labels)
        EXPECT_GE(Contrast(image, area), 4.5) << "\"" << text << "\" at " << area.x << "," << area.y;
}

} // namespace
