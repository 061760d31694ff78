// The host reaches objects and pages through their virtual tables, so the
// framework's virtual operations keep their slots in the order the host
// expects. On this platform a pointer to a virtual member function holds
// 1 + the byte offset of its slot.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kel/kelobject.h"
#include "kel/kelpropertypage.h"

namespace {

// Turns pointers to virtual members into slot numbers and checks that these run on without a gap.
// Slot takes the first word of the pointer, subtracts 1 and divides by the size of a pointer: with
// 8-byte pointers, 17 gives slot 2. The tests list the operations in the expected order and pass
// the numbers to ExpectConsecutive, so adding, removing or moving a virtual operation among them
// shows up as an entry out of place.
template <class Pointer> long Slot(Pointer member)
{
    // The pointer is two words, the slot or address and an adjustment of this. Any other size
    // would mean a different layout, and the build stops.
    static_assert(sizeof(Pointer) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t raw[2];
    // A pointer to a member cannot be cast to an integer, so its bytes are copied.
    std::memcpy(raw, &member, sizeof raw);
    // An even first word is the address of a plain function, which has no slot.
    EXPECT_EQ(raw[0] & 1u, 1u) << "not a virtual operation";
    return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

// Reaches the protected operations the way a derived class may.
struct ObjectProbe : KelSessObject {
    using KelSessObject::KelSessObject;
    static long InitSlot()
    {
        // The cast picks one of the overloads of Init, and naming it through ObjectProbe is what
        // gives access to a protected member.
        return Slot(static_cast<KelResult (KelObject::*)(const DruString&, unsigned)>(&ObjectProbe::Init));
    }
    static long TypeTextSlot() { return Slot(&ObjectProbe::GetObjTypeText); }
};

void ExpectConsecutive(const std::vector<long>& slots)
{
    // Each entry is compared with the first: if that is 30, the third must be 32. An empty list
    // passes without reading slots[0].
    for (size_t i = 1; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], slots[0] + static_cast<long>(i)) << "entry " << i + 1 << " out of place";
}

TEST(VirtualOrder, ObjectOperationsFollowTheToolkitsInTheFrameworksOrder)
{
    using Obj = KelObject;
    using Sess = KelSessObject;
    // The operations that KelSessObject adds come last, since a derived class appends its new
    // virtual operations after those of its base. Overloaded names need a cast to choose one.
    const std::vector<long> slots = {
        Slot(static_cast<KelResult (Obj::*)(const DruString&, unsigned)>(&Obj::FullInit)),
        ObjectProbe::InitSlot(),
        Slot(&Obj::Reinit),
        Slot(&Obj::CheckInit),
        Slot(&Obj::Commit),
        Slot(&Obj::Drop),
        Slot(static_cast<int (Obj::*)(CWnd*)>(&Obj::LaunchDialog)),
        Slot(static_cast<int (Obj::*)()>(&Obj::LaunchDialog)),
        Slot(&Obj::GetNumPages),
        Slot(&Obj::GetPageAt),
        Slot(&Obj::SetName),
        Slot(&Obj::GetDefinition),
        Slot(&Obj::OnDrop),
        Slot(&Obj::HandleCommandUI),
        Slot(&Obj::HandleCommand),
        ObjectProbe::TypeTextSlot(),
        Slot(static_cast<KelResult (Sess::*)(const DruString&, CoMazSes*, unsigned)>(&Sess::FullInit)),
        Slot(static_cast<KelResult (Sess::*)(const DruString&, CoMazSes*, unsigned)>(&Sess::Init)),
        Slot(&Sess::ResetSession),
    };
    ExpectConsecutive(slots);
    // The toolkit's root and command-target operations come first.
    EXPECT_GT(slots.front(), Slot(&CCmdTarget::IsInvokeAllowed));
    EXPECT_GT(Slot(&CCmdTarget::OnCmdMsg), Slot(&CObject::Dump));
}

TEST(VirtualOrder, PageOperationsFollowTheWizardsThree)
{
    using Page = KelPropertyPage;
    // The list starts with the toolkit's three wizard operations, so it also checks that the
    // page's own begin directly after them.
    const std::vector<long> slots = {
        Slot(&CPropertyPage::OnWizardBack),
        Slot(&CPropertyPage::OnWizardNext),
        Slot(&CPropertyPage::OnWizardFinish),
        Slot(&Page::InitializeDialog),
        Slot(&Page::OnHelp),
        Slot(&Page::UpdateObject),
        Slot(&Page::Initialized),
        Slot(&Page::SetObject),
        Slot(&Page::Resize),
        Slot(&Page::OnUpdate),
    };
    ExpectConsecutive(slots);
    for (long dialogSlot : {Slot(&CDialog::OnInitDialog), Slot(&CDialog::OnOK), Slot(&CDialog::OnCancel),
                            Slot(&CPropertyPage::OnSetActive), Slot(&CPropertyPage::OnKillActive)})
        EXPECT_LT(dialogSlot, slots.front()) << "the wizard's three are the toolkit's last";
}

} // namespace
