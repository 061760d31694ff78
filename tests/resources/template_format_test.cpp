// The text form of dialog templates and how a resource module folder is opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/tempdir.h"
#include "toolkit/resourcemodule.h"

namespace {

// The message of the error parsing text raises; empty when it parses.
std::string ParseError(const std::string& text)
{
    try {
        // The result is dropped, as only the error matters here. An exception of another type is
        // not caught and fails the calling test.
        ResourceModule::ParseTemplates(text, "test.dlg");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(TemplateFormat, ReadsCaptionsEscapesFlagsAndComments)
{
    // The text mixes line ends on purpose: the first dialog uses CR LF, the second a bare LF, and
    // the last END has no line end at all. Blank lines, tabs and comments after a statement are in
    // it too.
    const std::string text = "# leading comment\r\n"
                             "DIALOG 7 \"Say \\\"hi\\\" # not a comment\" 200 100   # trailing\r\n"
                             "\r\n"
                             "  STATIC -1 \"a\\\\b & &&\" 1 2 3 4\r\n"
                             "\tRADIO 5 \"&One\" 0 0 10 10 GROUP DISABLED HIDDEN\r\n"
                             "  LISTBOX 6 \"\" 0 20 10 10 NOTIFY SORT READONLY\r\n"
                             "  STATIC -1 \"\" 0 40 10 10\r\n"
                             "END\r\n"
                             "DIALOG 8 \"\" 1 1\nEND";
    const auto dialogs = ResourceModule::ParseTemplates(text, "test.dlg");
    ASSERT_EQ(dialogs.size(), 2u);
    const DialogTemplate& d = dialogs[0];
    EXPECT_EQ(d.id, 7u);
    // A # inside quotes belongs to the caption; the one after the numbers starts a comment.
    EXPECT_EQ(d.caption, "Say \"hi\" # not a comment");
    EXPECT_EQ(d.width, 200);
    EXPECT_EQ(d.height, 100);
    ASSERT_EQ(d.controls.size(), 4u);
    // Only the backslash escape is resolved. Ampersands stay as written, single or double, so
    // whoever shows the text has to interpret them.
    EXPECT_EQ(d.controls[0].text, "a\\b & &&");
    // The -1 of the text is IDC_STATIC. Two controls of this dialog carry it, so the ban on
    // repeated ids, tested below for id 2, does not extend to it.
    EXPECT_EQ(d.controls[0].id, IDC_STATIC);
    EXPECT_EQ((std::vector<int>{d.controls[0].x, d.controls[0].y, d.controls[0].width, d.controls[0].height}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(d.controls[1].kind, ControlKind::Radio);
    EXPECT_EQ(d.controls[1].flags, unsigned(CF_GROUP | CF_DISABLED | CF_HIDDEN));
    EXPECT_EQ(d.controls[2].flags, unsigned(CF_NOTIFY | CF_SORT | CF_READONLY));
    // A control line may end after its four numbers, which leaves no flag set.
    EXPECT_EQ(d.controls[3].flags, 0u);
    // An empty caption and a dialog without controls are both valid.
    EXPECT_TRUE(dialogs[1].controls.empty());
}

TEST(TemplateFormat, MalformedTextNamesFileLineAndFault)
{
    // The message must begin with where and contain fault somewhere; the rest of its wording is
    // left free.
    struct Case {
        const char* text;
        const char* where;
        const char* fault;
    };
    const Case cases[] = {
        {"DIALOG 1 \"x\" 10 10\nEDIT 2 \"\" 0 0 5 5\n", "test.dlg:1:", "no END"},
        {"END\n", "test.dlg:1:", "END without DIALOG"},
        {"EDIT 2 \"\" 0 0 5 5\n", "test.dlg:1:", "outside a DIALOG"},
        {"DIALOG 1 \"x\" 10 10\nDIALOG 2 \"y\" 10 10\n", "test.dlg:2:", "inside DIALOG 1"},
        {"DIALOG 1 \"x\" 10 10\nEND\nDIALOG 1 \"y\" 10 10\nEND\n", "test.dlg:3:", "dialog id 1 is used twice"},
        {"DIALOG 1 \"x\" 10 10\n EDIT 2 \"\" 0 0 5 5\n EDIT 2 \"\" 0 9 5 5\nEND\n", "test.dlg:3:", "control id 2"},
        {"DIALOG 1 \"x\" 10 10\n BUTTON 2 \"\" 0 0 5 5\nEND\n", "test.dlg:2:", "unknown keyword BUTTON"},
        {"DIALOG 1 \"x\" 10 10\n EDIT 2 \"\" 0 0 5 5 BOLD\nEND\n", "test.dlg:2:", "unknown flag BOLD"},
        {"DIALOG 1 \"x\" 10 10\n EDIT 2 \"\" 0 0 5\nEND\n", "test.dlg:2:", "takes an id"},
        {"DIALOG 1 \"x\" 10 10\n EDIT 2 \"\" 0 0 5 -5\nEND\n", "test.dlg:2:", "out of range"},
        {"DIALOG 1 \"x\" 10 10\n EDIT 2x \"\" 0 0 5 5\nEND\n", "test.dlg:2:", "must be a number, not \"2x\""},
        {"DIALOG 1 \"x\" 10 10\n EDIT 0 \"\" 0 0 5 5\nEND\n", "test.dlg:2:", "control id 0"},
        {"DIALOG 1 x 10 10\nEND\n", "test.dlg:1:", "double quotes"},
        {"DIALOG 1 \"x 10 10\nEND\n", "test.dlg:1:", "no closing quote"},
        {"DIALOG 1 \"a\\nb\" 10 10\nEND\n", "test.dlg:1:", "backslash"},
        {"DIALOG 1 \"x\"10 10 10\nEND\n", "test.dlg:1:", "space must follow"},
        {"DIALOG 70000 \"x\" 10 10\nEND\n", "test.dlg:1:", "out of range"},
        {"DIALOG 1 \"x\" 10\nEND\n", "test.dlg:1:", "DIALOG takes"},
        {"DIALOG 1 \"x\" 10 10\nEND now\n", "test.dlg:2:", "END takes nothing"},
    };
    for (const Case& c : cases) {
        const std::string error = ParseError(c.text);
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " gave: " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(TemplateFormat, OpenNamesTheMissingFolderOrFileAndTheFaultyLine)
{
    TempDir home;
    // Neither res nor mine exists yet, which is what the first check needs.
    const std::string folder = (home / "res" / "mine").string();
    // Opens the folder afresh on each call, so each check below sees the files as they are at that
    // moment. Empty means that it opened.
    auto openError = [&] {
        try {
            ResourceModule::Open(folder, "mine");
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string();
    };

    // Without the folder, the message has to name the folder itself.
    EXPECT_NE(openError().find(folder), std::string::npos) << openError();

    std::filesystem::create_directories(folder);
    // The folder now exists but is empty, so the message must go further and name the template
    // file.
    EXPECT_NE(openError().find(folder + "/mine.dlg"), std::string::npos) << openError();

    WriteFileBytes(folder + "/mine.dlg", "DIALOG 1 \"x\" 10 10\n  EDIT 2 \"\" 0 0 5 5 WIDE\nEND\n");
    EXPECT_NE(openError().find(folder + "/mine.dlg:2: unknown flag WIDE"), std::string::npos) << openError();

    // Replaces the faulty text with a valid one, after which the same folder must open.
    WriteFileBytes(folder + "/mine.dlg", "DIALOG 1 \"x\" 10 10\nEND\n");
    const auto module = ResourceModule::Open(folder, "mine");
    EXPECT_EQ(module->Name(), "mine");
    EXPECT_EQ(module->Folder(), folder);
    EXPECT_NE(module->FindDialog(1), nullptr);
    // An unknown id gives a null pointer, not an exception.
    EXPECT_EQ(module->FindDialog(2), nullptr);
    EXPECT_EQ(module->FindBitmap(1), nullptr) << "no bitmaps folder at all";
}
