// Controls found by what a person reads on the page.

#include <gtest/gtest.h>

#include "toolkit/controllabel.h"

namespace {

const char* const kTemplate = R"(DIALOG 1 "Page" 300 200
  STATIC     -1  "&File name:"   10 10 60 14
  EDIT       11  ""              80 10 100 20
  PUSHBUTTON 12  "&Add >"        10 40 60 20
  PUSHBUTTON 13  "< &Remove"     80 40 60 20
  PUSHBUTTON 14  "&Browse..."    150 40 60 20
  RADIO      21  "Directory"     10 70 100 18 GROUP
  STATIC     22  "Directory:"    10 90 60 14
  EDIT       23  ""              80 90 100 20
  RADIO      24  "Tape"          10 120 100 18
  RADIO      25  "Tape"          10 140 100 18
  PUSHBUTTON 26  "Save && quit"  10 160 60 20
  EDIT       27  ""              80 160 60 20
  RADIO      31  "Size of new files:" 10 180 100 18 GROUP
  EDIT       32  ""              120 180 60 20
END
)";

TEST(ControlLabel, ANameFindsTheClosestControlOfTheKindAsked)
{
    const DialogTemplate dialog = ResourceModule::ParseTemplates(kTemplate, "test.dlg").front();
    struct Case {
        const char* label;
        std::vector<ControlKind> kinds;
        std::vector<int> ids;
    };
    const std::vector<ControlKind> any;
    const std::vector<ControlKind> edit = {ControlKind::Edit};
    const std::vector<ControlKind> button = {ControlKind::PushButton, ControlKind::Radio};
    const Case cases[] = {
        {"File name", edit, {11}}, // the static label before a field, without its colon
        {"File name:", any, {11}}, // the label's own text
        {"Add", button, {12}},     // the arrow left out
        {"Add >", button, {12}},    {"Remove", any, {13}},    {"Browse", any, {14}},
        {"Browse...", any, {14}},   {"Directory", any, {21}}, // the caption before the label a field borrows
        {"Directory", edit, {23}},                            // unless the action wants a field
        {"Directory:", any, {22}},                            // exactly as shown: the static itself
        {"Tape", any, {24, 25}},                              // two of a name: the caller asks for an id
        {"Save & quit", any, {26}},                           // "&&" is one '&' as shown
        {"file name", any, {}},                               // letter case counts
        {"Nowhere", any, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControlLabel::Find(dialog, c.label, c.kinds), c.ids) << c.label;
    }
    EXPECT_EQ(ControlLabel::Of(dialog, 11), "File name:");
    EXPECT_EQ(ControlLabel::Of(dialog, 27), std::nullopt) << "a field after a button borrows nothing";
}

} // namespace
