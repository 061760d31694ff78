/*
 * Drives the wizard through simulated user actions on a headless desktop. Each Open builds a fresh
 * sheet around the same tablespace object, so what that object holds outlives the sheet. Open must
 * come before any action, and AddLast and RemoveLast also need page 2 in front.
 */
#include "bench/bench_wizard.h"

#include <stdexcept>

#include "backup/sorvtswids.h"
#include "kel/kelpropertypage.h"

namespace bench {

Wizard::Wizard(long long tablespaces) : instance(Instance(tablespaces)), session(Session(instance))
{
    if (tablespace.Init("SYSTEM", session.get(), 0).Failed())
        throw std::runtime_error("the tablespace object cannot be set up");
}

Wizard::~Wizard() { Close(); }

void Wizard::Open()
{
    Close();
    // What the host's wizard does before its modal loop.
    sheet = std::make_unique<KelSessPropertySheet>("", nullptr, 0);
    for (unsigned index = 0; index < tablespace.GetNumPages(); ++index) {
        std::unique_ptr<CPropertyPage> page(tablespace.GetPageAt(index));
        static_cast<KelPropertyPage*>(page.get())->SetObject(&tablespace);
        sheet->AdoptPage(std::move(page));
    }
    sheet->SetWizardMode();
    if (!desktop.Show(*sheet))
        throw std::runtime_error("the wizard cannot be shown");
}

void Wizard::Close()
{
    if (!sheet)
        return;
    // The desktop must finish with the sheet before the sheet is destroyed.
    desktop.Close(*sheet);
    sheet.reset();
}

CListBox& Wizard::List(int id) const { return *desktop.Front().GetDlgItemAs<CListBox>(id); }

void Wizard::AddLast()
{
    // Indexes start at 0, so with 5 names this selects entry 4; the list must not be empty, or the
    // index is -1.
    Do(UserAction::SelectEntry(sorvtsw::kAvailable, List(sorvtsw::kAvailable).GetCount() - 1));
    Do(UserAction::ClickOn(sorvtsw::kAdd));
}

void Wizard::RemoveLast()
{
    Do(UserAction::SelectEntry(sorvtsw::kChosen, List(sorvtsw::kChosen).GetCount() - 1));
    Do(UserAction::ClickOn(sorvtsw::kRemove));
}

} // namespace bench
