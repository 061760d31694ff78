// The list box's items against a plain vector doing the same edits: every
// place, text and look-up must agree whatever the order of the edits.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "toolkit/listitems.h"

namespace {

// The places of every item equal to text ignoring case, the slow way.
std::vector<size_t> PlacesIn(const std::vector<CString>& items, const CString& text)
{
    std::vector<size_t> places;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].CompareNoCase(text) == 0)
            places.push_back(i);
    }
    return places;
}

void ExpectSame(const ListItems& list, const std::vector<CString>& expected, const std::vector<CString>& names)
{
    ASSERT_EQ(list.Size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(list.At(i), expected[i]) << "at " << i;
    for (const CString& name : names)
        ASSERT_EQ(list.PlacesOf(name), PlacesIn(expected, name)) << name.str();
}

TEST(ListItems, AgreesWithAVectorThroughRandomEdits)
{
    // Few distinct names, in several spellings, so that look-ups meet
    // duplicates and names equal but for case.
    std::vector<CString> names;
    for (int i = 0; i < 40; ++i) {
        names.emplace_back("ts" + std::to_string(i));
        names.emplace_back("TS" + std::to_string(i));
    }
    std::mt19937 random(20261224);
    ListItems list;
    std::vector<CString> expected;
    for (int step = 0; step < 6000; ++step) {
        const unsigned choice = random() % 10;
        if (choice < 6 || expected.empty()) {
            const size_t at = random() % (expected.size() + 1);
            const CString& name = names[random() % names.size()];
            list.Insert(at, name);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), name);
        } else if (choice < 9) {
            const size_t at = random() % expected.size();
            list.Erase(at);
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (random() % 50 == 0) {
            list.Clear();
            expected.clear();
        }
        if (step % 500 == 0)
            ExpectSame(list, expected, names);
    }
    ExpectSame(list, expected, names);
}

TEST(ListItems, ASortedListPlacesEachItemAfterItsEquals)
{
    ListItems list;
    std::vector<CString> expected;
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        const CString name = (random() % 2 ? "Name" : "NAME") + std::to_string(random() % 300);
        const size_t at = list.SortedPlace(name);
        const auto upper = std::upper_bound(expected.begin(), expected.end(), name,
                                            [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
        ASSERT_EQ(at, static_cast<size_t>(upper - expected.begin())) << name.str();
        list.Insert(at, name);
        expected.insert(upper, name);
    }
    ExpectSame(list, expected, {"name7", "NAME299", "nope"});
}

} // namespace
