// The page pictures of the installed resource module "sorvr".

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "toolkit/resourcemodule.h"
#include "tov/tovutility.h"

// Opens the installed module and pulls four bitmaps through FindBitmap, holding each against the
// first for size and against the 96 by 128 corner of a page. The pixels are then counted by colour
// to tell a drawing from a blank. The neighbouring ids 12547 and 12552 must be absent, so the four
// ids form a closed run.
TEST(SorvrBitmaps, FourPicturesOfOneSizeThatFitThePictureCorner)
{
    const auto module = ResourceModule::Open(TovUtility::GetZunderDataHome().str() + "/res/sorvr", "sorvr");
    const BitmapResource* first = nullptr;
    for (unsigned id : {12548u, 12549u, 12550u, 12551u}) {
        const BitmapResource* bitmap = module->FindBitmap(id);
        ASSERT_NE(bitmap, nullptr) << id;
        EXPECT_EQ(module->FindBitmap(id), bitmap) << "read once and kept";
        if (!first)
            first = bitmap;
        EXPECT_EQ(bitmap->width, first->width) << id;
        EXPECT_EQ(bitmap->height, first->height) << id;
        EXPECT_LE(bitmap->width, 96) << id;
        EXPECT_LE(bitmap->height, 128) << id;
        ASSERT_EQ(bitmap->pixels.size(), static_cast<size_t>(bitmap->width * bitmap->height));

        // A drawing, not a blank: several colours, none of them covering nearly all of it.
        std::map<std::uint32_t, size_t> counts;
        for (std::uint32_t pixel : bitmap->pixels)
            ++counts[pixel];
        EXPECT_GE(counts.size(), 4u) << id;
        // Integer arithmetic sets the limit: a 96 by 128 picture has 12288 pixels, 12288 * 9 / 10
        // is 11059, so one colour may cover at most 11058.
        for (const auto& [colour, count] : counts)
            EXPECT_LT(count, bitmap->pixels.size() * 9 / 10) << id << " is mostly " << std::hex << colour;
        // Light background: the corners are light.
        const std::uint32_t corner = bitmap->At(0, 0);
        // The three channels must add up to more than 600 of a possible 765.
        EXPECT_GT(((corner >> 16) & 0xFF) + ((corner >> 8) & 0xFF) + (corner & 0xFF), 3u * 200) << id;
    }
    EXPECT_EQ(module->FindBitmap(12547), nullptr);
    EXPECT_FALSE(module->HasBitmap(12552));
}
