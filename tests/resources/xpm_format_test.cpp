// Reading bitmaps in the XPM 3 text form.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/tempdir.h"
#include "toolkit/resourcemodule.h"

namespace {

// Feeds XPM text to the parser and checks the pixels it yields or the place and fault its error
// names. This helper turns the error into a string for the table of malformed inputs, with an
// empty string when the text parses. The last test goes through a module folder instead, where
// bitmaps are read when first asked for, so a broken one shows up at FindBitmap and not at Open.
std::string XpmError(const std::string& text)
{
    try {
        ResourceModule::ParseXpm(text, "pic.xpm");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(XpmFormat, ReadsColoursTransparencyAndTwoCharacterPixels)
{
    // The values line says width 3, height 2, 5 colours and 2 characters per pixel, followed by a
    // hotspot at 1, 1. The row "aaa.b " therefore splits into "aa", "a." and "b ", where the blank
    // is part of the key.
    const auto bitmap = ResourceModule::ParseXpm("/* XPM */\n"
                                                 "static const char *pic[] = {\n"
                                                 "/* values */ \"3 2 5 2 1 1\",\n"
                                                 "\"aa c #FF8000\",\n"
                                                 "\"a. c None\",\n"
                                                 "\"b  s edge m black c #0f0\",\n"
                                                 "\"cc g grey c White\",\n"
                                                 "\"dd m white\",\n"
                                                 "\"aaa.b \",\n"
                                                 "\"ccddaa\"\n"
                                                 "};\n",
                                                 "pic.xpm");
    EXPECT_EQ(bitmap.width, 3);
    EXPECT_EQ(bitmap.height, 2);
    // The c entry wins over m and g whatever their order, and m serves when there is no c, as for
    // "dd". The short form #0f0 widens to 00FF00, White is matched regardless of case, and None
    // becomes the page background.
    EXPECT_EQ(bitmap.pixels,
              (std::vector<std::uint32_t>{0xFF8000, kPageBackground, 0x00FF00, 0xFFFFFF, 0xFFFFFF, 0xFF8000}));
    // The column comes first: x 2 in row 0 is the third pixel.
    EXPECT_EQ(bitmap.At(2, 0), 0x00FF00u);
}

TEST(XpmFormat, MalformedFilesNameTheLine)
{
    const std::string head = "/* XPM */\nstatic const char *p[] = {\n";
    struct Case {
        std::string text;
        const char* where;
        const char* fault;
    };
    const Case cases[] = {
        {"static const char *p[] = {\n\"1 1 1 1\",\n\"a c #000000\",\n\"a\"};\n", "pic.xpm:2:", "XPM"},
        {head + "\"1 1 1 3\",\n", "pic.xpm:3:", "1 or 2 characters"},
        {head + "\"0 1 1 1\",\n", "pic.xpm:3:", "out of range"},
        {head + "\"1 1\",\n", "pic.xpm:3:", "width, height"},
        {head + "\"2 1 1 1\",\n\"a c #00000\",\n\"aa\"};\n", "pic.xpm:4:", "#RRGGBB"},
        {head + "\"2 1 1 1\",\n\"a c nosuchcolour\",\n\"aa\"};\n", "pic.xpm:4:", "unknown colour name"},
        {head + "\"2 1 1 1\",\n\"a #000000\",\n\"aa\"};\n", "pic.xpm:4:", "visual key"},
        {head + "\"2 1 2 1\",\n\"a c #000000\",\n\"a c #FFFFFF\",\n\"aa\"};\n", "pic.xpm:5:", "defined twice"},
        {head + "\"2 1 1 1\",\n\"a c #000000\",\n\"a\"};\n", "pic.xpm:5:", "row 1 has 1 characters, not 2"},
        {head + "\"2 1 1 1\",\n\"a c #000000\",\n\"ab\"};\n", "pic.xpm:5:", "undefined pixel \"b\""},
        {head + "\"2 2 1 1\",\n\"a c #000000\",\n\"aa\"};\n", "pic.xpm:6:", "after 1 of 2 rows"},
        {head + "\"2 1 1 1\",\n\"a c #000000\",\n\"aa};\n", "pic.xpm:5:", "not closed"},
        {head + "/* open comment\n", "pic.xpm:3:", "comment is not closed"},
    };
    for (const Case& c : cases) {
        const std::string error = XpmError(c.text);
        // Only a match at position 0 counts, so the message has to open with the file name and
        // line.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.text << " gave: " << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(XpmFormat, ModuleReadsABitmapOnFirstUseAndReportsAMalformedOne)
{
    TempDir folder;
    // An empty template file is enough to open a module; it simply has no dialogs.
    WriteFileBytes(folder / "pics.dlg", "");
    std::filesystem::create_directories(folder / "bitmaps");
    const auto module = ResourceModule::Open(folder.str(), "pics");
    // Written after Open: bitmaps are read on demand.
    WriteFileBytes(folder / "bitmaps" / "5.xpm", "/* XPM */\n\"1 1 1 1\",\n\"x c #123456\",\n\"x\"\n");
    WriteFileBytes(folder / "bitmaps" / "6.xpm", "/* XPM */\n\"1 1 1 1\",\n\"x c #123456\",\n\"y\"\n");
    ASSERT_NE(module->FindBitmap(5), nullptr);
    EXPECT_EQ(module->FindBitmap(5)->pixels, std::vector<std::uint32_t>{0x123456});
    try {
        module->FindBitmap(6);
        // Reached only when nothing was thrown. It records a failure without throwing, so the
        // handler below is not entered.
        ADD_FAILURE() << "a malformed bitmap must not load";
    } catch (const std::runtime_error& error) {
        // The error names the full path of the bitmap, as a module may hold many.
        EXPECT_NE(std::string(error.what()).find((folder / "bitmaps" / "6.xpm").string() + ":4:"), std::string::npos)
            << error.what();
    }
}
