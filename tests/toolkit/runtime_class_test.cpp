/*
 * Checks the run-time type information that the toolkit's macros add to classes. Each class names
 * its base, and IsKindOf follows these names upward from the object's real class. The first test
 * uses a small family of its own, the second the toolkit's exceptions and collections.
 */
#include <gtest/gtest.h>

#include "toolkit/collections.h"
#include "toolkit/exceptions.h"

namespace {

class Animal : public CCmdTarget {
    DECLARE_DYNAMIC(Animal)
};
class Dog : public Animal {
    DECLARE_DYNAMIC(Dog)
};
class Puppy : public Dog {
    DECLARE_DYNAMIC(Puppy)
};
class Cat : public Animal {
    DECLARE_DYNAMIC(Cat)
};

// The second argument is the link that IsKindOf follows; it has to match the base in the class
// definition above.
IMPLEMENT_DYNAMIC(Animal, CCmdTarget)
IMPLEMENT_DYNAMIC(Dog, Animal)
IMPLEMENT_DYNAMIC(Puppy, Dog)
IMPLEMENT_DYNAMIC(Cat, Animal)

} // namespace

TEST(RuntimeClass, IsKindOfWalksTheWholeChain)
{
    Puppy puppy;
    const CObject& object = puppy; // asked through the root, as a handler does
    EXPECT_STREQ(object.GetRuntimeClass()->m_lpszClassName, "Puppy");
    for (const CRuntimeClass* base : {RUNTIME_CLASS(Puppy), RUNTIME_CLASS(Dog), RUNTIME_CLASS(Animal),
                                      RUNTIME_CLASS(CCmdTarget), RUNTIME_CLASS(CObject)})
        EXPECT_TRUE(object.IsKindOf(base)) << base->m_lpszClassName;
    EXPECT_FALSE(object.IsKindOf(RUNTIME_CLASS(Cat)));

    Dog dog;
    // The walk goes only towards the root, so a base object is not of a derived kind.
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(Puppy)));
    Cat cat; // a sibling shares the base, not the branch
    EXPECT_TRUE(cat.IsKindOf(RUNTIME_CLASS(Animal)));
    EXPECT_FALSE(cat.IsKindOf(RUNTIME_CLASS(Dog)));
}

TEST(RuntimeClass, ToolkitClassesKnowTheirPlace)
{
    const COleDispatchException dispatch("failed");
    EXPECT_TRUE(dispatch.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_TRUE(dispatch.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dispatch.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_EQ(dispatch.GetErrorMessage(), "failed");

    // Binding to a const reference keeps the temporary alive until the end of the test.
    const CException& plain = CException();
    EXPECT_FALSE(plain.IsKindOf(RUNTIME_CLASS(COleDispatchException)));
    // An exception made without a text still gives a message, one containing its class name.
    EXPECT_NE(plain.GetErrorMessage().Find("CException"), -1);

    const CStringList list;
    EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(list.IsKindOf(RUNTIME_CLASS(CObList)));
}
