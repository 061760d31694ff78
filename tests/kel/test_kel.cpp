// The object framework's contract with the objects built on it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kel/kelobject.h"
#include "support/demo_session.h"

namespace {

// Pins down how framework objects report failures, move through their life and tell others of
// changes. The fixture gives each KelTest a demo instance and a session, which Init hands to the
// object under test. The KelFollowers tests need no session: they attach callbacks with Follow,
// trigger them through SetModified, and end a following or the object itself, at times from inside
// a callback.
class KelTest : public ::testing::Test {
protected:
    DemoInstance demo;
    // Built from demo, so it must stay declared after it: members are constructed in the order of
    // their declaration.
    CoMazSes session{demo.repository(), demo.instance()};
};

TEST_F(KelTest, MessageFailureCarriesItsLoadedText)
{
    KelResult result = KelResult::SUCCESS();
    EXPECT_TRUE(result.Succeeded());
    result.SetFailure("QRB", 1003, KelResult::kelCauseGeneral, 0);
    EXPECT_TRUE(result.Failed());
    EXPECT_TRUE(result.IsMessage());
    EXPECT_EQ(result.GetFacility(), "QRB");
    EXPECT_EQ(result.GetMessageNumber(), 1003u);
    // The expected text is loaded by the same facility and number, so the test does not depend on
    // the wording.
    DruString expected;
    expected.LoadMessage(1003, "QRB", 0);
    EXPECT_EQ(result.GetText(), expected);

    KelResult copy = result;
    // A failure with plain text replaces the message failure in the copy, while the original keeps
    // its cause.
    copy.SetFailure(DruString("plain"), KelResult::kelCauseLoad, 5);
    EXPECT_FALSE(copy.IsMessage());
    EXPECT_EQ(copy.GetExtra(), 5);
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseGeneral) << "copies are independent";
}

TEST_F(KelTest, CreateFlagMakesTheObjectCreatingUntilTheBaseCommit)
{
    KelSessObject object(KelObject::kelRedoLogGroup);
    int changes = 0;
    object.SetChangeListener([&](const KelObject&) { ++changes; });
    ASSERT_TRUE(object.Init("7", &session, KelObject::kelInitCreate).Succeeded());
    EXPECT_TRUE(object.IsCreating());
    EXPECT_EQ(object.GetSession(), &session);

    object.SetSQLText("pending");
    object.SetModified(1);
    // Init, SetSQLText and SetModified together make two announcements; the repeated
    // SetModified(1) below changes nothing and adds none.
    EXPECT_EQ(changes, 2);
    object.SetModified(1);
    EXPECT_EQ(changes, 2) << "only changes are announced";

    EXPECT_TRUE(object.Commit().Succeeded());
    EXPECT_FALSE(object.IsCreating());
    EXPECT_FALSE(object.IsModified());
    EXPECT_TRUE(object.GetSQLText().IsEmpty());
    // Commit clears the creating flag, the modified flag and the SQL text, yet adds two
    // announcements, from 2 to 4.
    EXPECT_EQ(changes, 4);

    KelSessObject existing(KelObject::kelRedoLogGroup);
    ASSERT_TRUE(existing.Init("7", &session, 0).Succeeded());
    EXPECT_FALSE(existing.IsCreating());
}

TEST_F(KelTest, RefusalsOfTheFramework)
{
    KelSessObject object(KelObject::kelRedoLogMember);
    KelResult result = object.Reinit(0);
    EXPECT_TRUE(result.Failed()) << "Reinit before Init";

    result = object.Init("a", nullptr, 0);
    ASSERT_TRUE(result.Failed()) << "Init without a session";
    EXPECT_FALSE(result.GetText().IsEmpty());

    // The refused Init leaves the object usable, so the same object can be initialised now.
    ASSERT_TRUE(object.Init("a.log", &session, 0).Succeeded());
    result = object.SetName("two\nlines");
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseInvalidName);
    // A refused name leaves the old one in place.
    EXPECT_EQ(object.GetName(), "a.log");
    EXPECT_TRUE(object.SetName("b.log").Succeeded());
    EXPECT_EQ(object.GetName(), "b.log");
}

TEST(KelFollowers, EachFollowerIsToldUntilItOrTheObjectGoes)
{
    std::vector<std::string> told;
    auto object = std::make_unique<KelObject>(KelObject::kelRedoLogGroup);
    KelFollowing navigator = object->Follow([&](const KelObject&) { told.push_back("navigator"); },
                                            [&] { told.push_back("navigator: gone"); });
    // Held by pointer so that reset() can end this following while the object lives on.
    auto sheet = std::make_unique<KelFollowing>(
        object->Follow([&](const KelObject&) { told.push_back("sheet"); }, [&] { told.push_back("sheet: gone"); }));
    object->SetChangeListener([&](const KelObject&) { told.push_back("host"); });
    // The change listener counts as a follower too, next to the navigator and the sheet.
    EXPECT_EQ(object->GetFollowerCount(), 3);

    object->SetModified(1);
    EXPECT_EQ(told, (std::vector<std::string>{"navigator", "sheet", "host"})) << "in the order they began";

    sheet.reset();
    // An empty listener takes the host away, which leaves the navigator alone and the count at 1.
    object->SetChangeListener({});
    told.clear();
    object->SetModified(0);
    EXPECT_EQ(told, (std::vector<std::string>{"navigator"})) << "a follower that went hears nothing more";
    EXPECT_EQ(object->GetFollowerCount(), 1);

    told.clear();
    object.reset();
    // Destroying the object calls the second callback and announces no change.
    EXPECT_EQ(told, (std::vector<std::string>{"navigator: gone"}));
    EXPECT_FALSE(navigator.IsConnected());
    navigator.Disconnect(); // after the object went: touches nothing
}

TEST(KelFollowers, AFollowerMayEndAnotherWhileBeingTold)
{
    KelObject object(KelObject::kelRedoLogGroup);
    int second = 0;
    KelFollowing later;
    // The callback refers to later, which is filled on the next line. As first began earlier it is
    // told earlier, and it ends later before its turn comes.
    KelFollowing first = object.Follow([&](const KelObject&) { later.Disconnect(); });
    later = object.Follow([&](const KelObject&) { ++second; });
    object.SetModified(1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(object.GetFollowerCount(), 1);
}

TEST(KelFollowers, AFollowerMayEndTheObjectWhileBeingTold)
{
    auto object = std::make_unique<KelObject>(KelObject::kelRedoLogGroup);
    int laterTold = 0;
    bool laterGone = false;
    // Destroys the object inside its own SetModified, so the round of telling must not touch the
    // object or its list of followers after this callback returns.
    KelFollowing first = object->Follow([&](const KelObject&) { object.reset(); });
    KelFollowing later = object->Follow([&](const KelObject&) { ++laterTold; }, [&] { laterGone = true; });
    object->SetModified(1);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(laterTold, 0) << "a follower of an object that went is not told of its change";
    // The follower that was still waiting hears that the object went, in place of the change.
    EXPECT_TRUE(laterGone);
    EXPECT_FALSE(first.IsConnected());
    EXPECT_FALSE(later.IsConnected());
}

} // namespace
