/*
 * Turns a control or list entry named in a scenario line into the id and index a UserAction
 * carries, and back. Going in, NotOnAnyPage tests a name against the dialog templates of given
 * pages without any window, while Resolve and ControlOn look it up on a live page and throw
 * std::invalid_argument when it is missing or ambiguous. Going back, InWords swaps numbers for
 * words only where the words lead to the same control or entry. Both directions take the kinds of
 * control a label may mean from the same sort of list, which KindsFor gives for an action. Nothing
 * is kept between calls.
 */
#include "console/scenario/scenariocontrols.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "toolkit/controllabel.h"
#include "toolkit/controls.h"
#include "toolkit/modulelist.h"
#include "toolkit/propertypage.h"

namespace ScenarioControls {

namespace {

std::string IdList(const std::vector<int>& ids)
{
    std::string text;
    for (int id : ids)
        text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

// The control ids the reference names in dialog; empty when none.
std::vector<int> Named(const WrittenAction& written, const std::vector<ControlKind>& kinds,
                       const DialogTemplate& dialog)
{
    // Only a label is narrowed by kinds and can match several controls; an id gives one match or
    // none, whatever its kind.
    if (written.controlLabel)
        return ControlLabel::Find(dialog, *written.controlLabel, kinds);
    const ControlTemplate* control = dialog.FindControl(written.action.id);
    return control ? std::vector<int>{written.action.id} : std::vector<int>{};
}

std::string Reference(const WrittenAction& written)
{
    return written.controlLabel ? "\"" + written.controlLabel->str() + "\"" : std::to_string(written.action.id);
}

// The first entry of list spelt exactly as text: a list box finds it
// through its index, so that a long list costs no walk per action.
std::optional<int> EntrySpelt(CWnd& list, const CString& text)
{
    // The cast is made only after the runtime class is confirmed; any other control leaves listBox
    // null and takes the slower walk over EntriesOf.
    if (auto* listBox = list.IsKindOf(RUNTIME_CLASS(CListBox)) ? static_cast<CListBox*>(&list) : nullptr) {
        for (const int index : listBox->FindEveryStringExact(text)) {
            // The index only proposes candidates; this comparison decides, so a candidate spelt
            // differently, as in letter case, is passed over.
            if (listBox->GetTextString(index) == text)
                return index;
        }
        return std::nullopt;
    }
    const std::vector<std::string> entries = EntriesOf(list);
    const auto found = std::find(entries.begin(), entries.end(), text.str());
    return found == entries.end() ? std::nullopt : std::optional<int>(static_cast<int>(found - entries.begin()));
}

// The text of the entry at index, which is there.
std::string EntryText(CWnd& list, int index)
{
    if (auto* listBox = list.IsKindOf(RUNTIME_CLASS(CListBox)) ? static_cast<CListBox*>(&list) : nullptr)
        return listBox->GetTextString(index).str();
    return EntriesOf(list).at(static_cast<size_t>(index));
}

// How many entries of list are spelt exactly as the one at index (0 when none is there).
size_t SpeltAlike(CWnd& list, int index)
{
    if (auto* listBox = list.IsKindOf(RUNTIME_CLASS(CListBox)) ? static_cast<CListBox*>(&list) : nullptr) {
        if (index < 0 || index >= listBox->GetCount())
            return 0;
        const CString text = listBox->GetTextString(index);
        const std::vector<int> alike = listBox->FindEveryStringExact(text);
        return static_cast<size_t>(
            std::count_if(alike.begin(), alike.end(), [&](int at) { return listBox->GetTextString(at) == text; }));
    }
    const std::vector<std::string> entries = EntriesOf(list);
    // A negative index turns into a huge size_t here, so the one bound check below answers 0 for
    // it as well.
    const auto at = static_cast<size_t>(index);
    return at < entries.size() ? static_cast<size_t>(std::count(entries.begin(), entries.end(), entries[at])) : 0;
}

// Null when page is not a property page or its dialog id has no template; callers must then do
// without labels.
const DialogTemplate* TemplateOf(CWnd& page)
{
    auto* shown = page.IsKindOf(RUNTIME_CLASS(CPropertyPage)) ? static_cast<CPropertyPage*>(&page) : nullptr;
    return shown ? AfxFindDialogTemplate(shown->GetDialogId()) : nullptr;
}

} // namespace

// The kinds a label may mean for an action, so that a caption shared by, say, a button and an edit
// field is no ambiguity: a click considers only the button. An action not listed gets an empty
// list.
std::vector<ControlKind> KindsFor(UserAction::Type type)
{
    using Type = UserAction::Type;
    switch (type) {
    case Type::Type:
    case Type::Replace:
        return {ControlKind::Edit};
    case Type::Click:
        return {ControlKind::PushButton, ControlKind::Radio, ControlKind::CheckBox};
    case Type::Select:
        return {ControlKind::ListBox, ControlKind::ComboBox};
    case Type::DoubleClick:
    case Type::CancelSelection:
        return {ControlKind::ListBox};
    case Type::Choose:
        return {ControlKind::RadioGroup};
    default:
        return {};
    }
}

// Empty when the name is accepted, else the reason for a person. Pages are tried in order and the
// first with a match decides: one match accepts, several refuse without a look at later pages.
std::string NotOnAnyPage(const WrittenAction& written, const std::vector<ControlKind>& kinds,
                         const std::vector<unsigned> dialogs)
{
    bool known = false;
    for (unsigned id : dialogs) {
        const DialogTemplate* dialog = AfxFindDialogTemplate(id);
        if (!dialog)
            continue;
        known = true;
        const std::vector<int> ids = Named(written, kinds, *dialog);
        if (ids.size() == 1)
            return {};
        if (ids.size() > 1)
            return "the label " + Reference(written) + " names several controls of page " + std::to_string(id) + " (" +
                   IdList(ids) + "); give the id";
    }
    // With no template found for these pages nothing can be told yet, so the name is let through;
    // ControlOn still checks it on the live page.
    if (!known)
        return {};
    std::string pages;
    for (unsigned id : dialogs)
        pages += (pages.empty() ? "" : ", ") + std::to_string(id);
    return "no page of this start (" + pages + ") has a control " + Reference(written) +
           (kinds.empty() ? "" : " that takes this action");
}

// A label goes through the page's template to an id, and the id to the window. A written id skips
// the template, so it works on a page that has none.
CWnd& ControlOn(const WrittenAction& written, const std::vector<ControlKind>& kinds, CWnd& page)
{
    int id = written.action.id;
    if (written.controlLabel) {
        const DialogTemplate* dialog = TemplateOf(page);
        const std::vector<int> ids = dialog ? Named(written, kinds, *dialog) : std::vector<int>{};
        if (ids.empty())
            throw std::invalid_argument("the page in front has no control " + Reference(written));
        if (ids.size() > 1)
            throw std::invalid_argument("the label " + Reference(written) + " names several controls (" + IdList(ids) +
                                        "); give the id");
        id = ids.front();
    }
    CWnd* control = page.GetDlgItem(id);
    if (!control)
        throw std::invalid_argument("the page in front has no control " + Reference(written));
    return *control;
}

// A control that is neither list box nor combo box gives no entries, the same as an empty list.
std::vector<std::string> EntriesOf(CWnd& list)
{
    std::vector<std::string> entries;
    if (auto* listBox = list.IsKindOf(RUNTIME_CLASS(CListBox)) ? static_cast<CListBox*>(&list) : nullptr) {
        for (int i = 0; i < listBox->GetCount(); ++i)
            entries.push_back(listBox->GetTextString(i).str());
    } else if (auto* combo = list.IsKindOf(RUNTIME_CLASS(CComboBox)) ? static_cast<CComboBox*>(&list) : nullptr) {
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.push_back(text.str());
        }
    }
    return entries;
}

WrittenAction InWords(const UserAction& action, CWnd& page)
{
    WrittenAction written{action, std::nullopt, std::nullopt};
    if (!action.NamesControl())
        return written;
    if (const DialogTemplate* dialog = TemplateOf(page)) {
        const std::optional<std::string> label = ControlLabel::Of(*dialog, action.id);
        // The label is kept only if looking it up again gives this id and no other; two buttons
        // with one caption stay written by id.
        if (label && ControlLabel::Find(*dialog, CString(*label), KindsFor(action.type)) == std::vector<int>{action.id})
            written.controlLabel = CString(*label);
    }
    CWnd* control = page.GetDlgItem(action.id);
    // The text must be unique to stand for the index. In a list "A", "B", "A", index 1 is written
    // as "B", but index 0 counts two alike and stays a number, as does an index outside the list.
    if (action.NamesEntry() && control && SpeltAlike(*control, action.index) == 1)
        written.entryText = CString(EntryText(*control, action.index));
    return written;
}

// The control is settled first, since the entry is searched for in it. Without an entry text the
// written index passes through unchecked. With entries "A", "B", the text "B" gives index 1, while
// "b" throws and the message lists what is there.
UserAction Resolve(const WrittenAction& written, const std::vector<ControlKind>& kinds, CWnd& page)
{
    UserAction action = written.action;
    if (!action.NamesControl())
        return action;
    CWnd& control = ControlOn(written, kinds, page);
    action.id = control.GetDlgCtrlID();
    if (written.entryText) {
        // An entry is found by its text as the list shows it, letter case included.
        const std::optional<int> found = EntrySpelt(control, *written.entryText);
        if (!found) {
            const std::vector<std::string> entries = EntriesOf(control);
            std::string listed;
            for (const std::string& entry : entries)
                listed += (listed.empty() ? "" : ", ") + entry;
            throw std::invalid_argument("the list " + Reference(written) + " has no entry \"" +
                                        written.entryText->str() + "\"; it holds " +
                                        (listed.empty() ? std::string("nothing") : listed));
        }
        action.index = *found;
    }
    return action;
}

} // namespace ScenarioControls
