#pragma once
// The backup wizard of a tablespace object on a generated instance, shown
// on the headless desktop without a modal loop, driven as a person would.

#include <memory>

#include "backup/sorvtablespace.h"
#include "bench/bench_support.h"
#include "kel/kelpropertysheet.h"
#include "toolkit/controls.h"
#include "toolkit/headless_desktop.h"

namespace bench {

class Wizard {
public:
    explicit Wizard(long long tablespaces);
    ~Wizard();

    // A new sheet with the object's four pages, on page 1.
    void Open();
    void Close();
    void Next() { Do(UserAction::PressButton(CPropertySheet::Button::Next)); }
    void Do(const UserAction& action) { desktop.Perform(action); }
    CListBox& List(int id) const;
    // On page 2: moves the last available name to the chosen list.
    void AddLast();
    // On page 2: moves the last chosen name back.
    void RemoveLast();

    std::shared_ptr<LumInstance> instance;
    HeadlessDesktop desktop;
    ScopedDesktop installed{desktop};
    std::unique_ptr<CoMazSes> session;
    SorvTablespace tablespace;
    std::unique_ptr<KelSessPropertySheet> sheet;
};

} // namespace bench
