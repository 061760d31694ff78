// The message files shipped in the installation home of the build tree.
#include <gtest/gtest.h>

#include <string>

#include "dru/drustring.h"
#include "dru/messagefiles.h"

namespace {

struct Shipped {
    const char* facility;
    unsigned number;
    bool placeholder; // used as a format with one text argument
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Shipped. Without it a failing case would be shown as raw bytes instead of, for example, "QRB
// 1000".
void PrintTo(const Shipped& m, std::ostream* out) { *out << m.facility << ' ' << m.number; }

// Counts every percent sign, not placeholders: an escaped "%%" would count as two. A message
// listed without a placeholder therefore cannot hold a literal percent either.
int CountPercent(const std::string& text)
{
    int count = 0;
    for (char ch : text)
        count += ch == '%';
    return count;
}

class HomeMessage : public testing::TestWithParam<Shipped> {
protected:
    // Resets the message files before each parameter, so a case does not depend on what an earlier
    // one loaded.
    void SetUp() override { DruMessageFiles::Reset(); }
};

TEST_P(HomeMessage, IsThereAndFitsItsUse)
{
    const Shipped& m = GetParam();
    DruString text;
    ASSERT_TRUE(text.LoadMessage(m.number, m.facility, 0)) << text.str();
    ASSERT_FALSE(text.IsEmpty());
    EXPECT_EQ(text.Find("Message "), -1) << "fell back to the missing-message text";

    // The table lists 3004 as having no placeholder, because nothing is filled into it, but its
    // text does contain %s. It has to leave here, or the count of zero below would fail.
    if (m.number == 3004 && std::string(m.facility) == "QRB") {
        // Shown as written; it names the placeholder a copy command needs.
        EXPECT_NE(text.Find("\"%s\""), -1);
        return;
    }
    // Exactly one percent sign is required because one argument is passed; a second placeholder
    // would have nothing to take.
    if (m.placeholder) {
        EXPECT_EQ(CountPercent(text.str()), 1) << text.str();
        DruString filled;
        EXPECT_TRUE(filled.Format(text, "VALUE")) << text.str();
        EXPECT_NE(filled.Find("VALUE"), -1);
    } else {
        EXPECT_EQ(CountPercent(text.str()), 0) << text.str();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Qrb, HomeMessage,
    testing::Values(Shipped{"QRB", 1000, true}, Shipped{"QRB", 1001, false}, Shipped{"QRB", 1002, false},
                    Shipped{"QRB", 1003, false}, Shipped{"QRB", 1004, false}, Shipped{"QRB", 2000, true}, Shipped{"QRB", 2001, true},
                    Shipped{"QRB", 3000, false}, Shipped{"QRB", 3002, false}, Shipped{"QRB", 3003, false},
                    Shipped{"QRB", 3004, false}, Shipped{"QRB", 3005, false}, Shipped{"QRB", 3006, false},
                    Shipped{"QRB", 3007, false}, Shipped{"QRB", 3008, false}, Shipped{"QRB", 3009, true}, Shipped{"QRB", 3010, true},
                    Shipped{"QRB", 6000, false}, Shipped{"QRB", 6001, false}, Shipped{"QRB", 6002, false},
                    Shipped{"QRB", 6003, true}));

INSTANTIATE_TEST_SUITE_P(Qrx, HomeMessage,
                         testing::Values(Shipped{"QRX", 1200, false}, Shipped{"QRX", 1201, false},
                                         Shipped{"QRX", 1202, false}, Shipped{"QRX", 1203, false}));

} // namespace

// The file dialog splits these at '|'; a missing pair or the closing "||"
// would lose a filter.
TEST(HomeMessageFilters, AreInTheFilterListForm)
{
    // This test does not use the fixture, so it resets the message files itself.
    DruMessageFiles::Reset();
    DruString scripts, files;
    ASSERT_TRUE(scripts.LoadMessage(6001, "QRB", 0));
    ASSERT_TRUE(files.LoadMessage(6002, "QRB", 0));
    // Script files have two pairs of text and pattern, database files three. Comparing whole
    // strings also fixes their order.
    EXPECT_EQ(scripts, "Backup scripts (*.bdf)|*.bdf|All files (*.*)|*.*||");
    EXPECT_EQ(files, "Database files (*.dbf)|*.dbf|Log files (*.log)|*.log|All files (*.*)|*.*||");
}
