/*
 * Shows an object's pages as a wizard or in tabs, and commits the object from the tabs. Both ways
 * start in TakePages, which collects the pages, follows the object and hands the pages to the
 * toolkit; only the tabbed way also sends the statement preview to the desktop and commits in
 * ApplyChanges. While the sheet follows the object, changes arrive in ObjectChanged and its
 * destruction in ObjectGone, which closes an open sheet.
 */
#include "kel/kelpropertysheet.h"

#include <memory>

#include "dru/drumsgdlg.h"
#include "kel/kelobject.h"
#include "kel/kelpropertypage.h"
#include "toolkit/desktop.h"
#include "toolkit/trace.h"

IMPLEMENT_DYNAMIC(KelPropertySheet, CPropertySheet)
IMPLEMENT_DYNAMIC(KelSessPropertySheet, KelPropertySheet)

KelPropertySheet::KelPropertySheet(const CString& caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage)
{
}

KelPropertySheet::~KelPropertySheet() = default;

void KelPropertySheet::StopFollowing()
{
    m_following.Disconnect();
    m_previewed = nullptr;
}

void KelPropertySheet::ObjectChanged()
{
    // A notice may concern only the modified flag, so the change counts are compared first: with 4
    // shown and 5 in the object the preview is sent, with 5 and 5 nothing happens. In a wizard
    // m_previewed is null and every notice ends here.
    if (m_previewed && m_previewed->GetSQLTextChanges() != m_shownChanges) {
        m_shownChanges = m_previewed->GetSQLTextChanges();
        ToolkitDesktop::Current().PreviewChanged(*this, m_previewed->GetSQLText());
    }
}

void KelPropertySheet::ObjectGone()
{
    // Nothing is left to commit or to show: the sheet closes as cancelled.
    AfxTrace("The object of the property sheet \"%s\" went away; the sheet closes.\n",
             GetWindowTextString().GetString());
    // Both pointers are cleared before the dialog ends, so that nothing run by the closing can
    // reach the object being destroyed.
    m_object = nullptr;
    m_previewed = nullptr;
    if (IsOpen())
        EndDialog(IDCANCEL);
}

bool KelPropertySheet::TakePages(KelObject* object)
{
    if (!object) {
        AfxTrace("No object was given to the property sheet.\n");
        return false;
    }
    const unsigned count = object->GetNumPages();
    // Pages are held here until all have arrived. If index 1 of 3 gives null, page 0 is deleted on
    // return and the sheet has neither an object nor a connection.
    std::vector<std::unique_ptr<KelPropertyPage>> pages;
    for (unsigned index = 0; index < count; ++index) {
        std::unique_ptr<KelPropertyPage> page(object->GetPageAt(index));
        if (!page) {
            AfxTrace("The object %s counts %u pages but gives none at index %u; nothing is shown.\n",
                     object->GetName().GetString(), count, index);
            return false;
        }
        pages.push_back(std::move(page));
    }
    if (pages.empty()) {
        AfxTrace("The object %s has no pages to show.\n", object->GetName().GetString());
        return false;
    }
    m_object = object;
    m_following = object->Follow([this](const KelObject&) { ObjectChanged(); }, [this] { ObjectGone(); });
    for (auto& page : pages) {
        // The page gets its object before the sheet adopts it, because InitializeDialog fills the
        // page from that object.
        page->SetObject(object);
        AdoptPage(std::move(page));
    }
    return true;
}

bool KelPropertySheet::PrepareWizard(KelObject* object)
{
    if (!TakePages(object))
        return false;
    SetWizardMode();
    return true;
}

int KelPropertySheet::DoWizard(KelObject* object)
{
    if (!PrepareWizard(object))
        return 0;
    // Any result other than ID_WIZFINISH counts as cancelled and becomes 0.
    return DoModal() == ID_WIZFINISH ? ID_WIZFINISH : 0;
}

bool KelPropertySheet::PrepareProperties(KelObject* object)
{
    if (!TakePages(object))
        return false;
    m_properties = true;
    if (object->IsKindOf(RUNTIME_CLASS(KelSessObject))) {
        m_previewed = static_cast<KelSessObject*>(object);
        // ObjectChanged reports only differences from this count, so the statement as it stands
        // now has to be sent once here.
        m_shownChanges = m_previewed->GetSQLTextChanges();
        ToolkitDesktop::Current().PreviewChanged(*this, m_previewed->GetSQLText());
    }
    return true;
}

int KelPropertySheet::DoProperties(KelObject* object)
{
    if (!PrepareProperties(object))
        return IDCANCEL;
    // However the run ends (a desktop may fail it), the object stops telling
    // this sheet: after a run the object may be gone before the sheet.
    struct StopAtEnd {
        // The destructor also runs when DoModal throws, so the callbacks, which capture this
        // sheet, end with the run on every path.
        KelPropertySheet& sheet;
        ~StopAtEnd() { sheet.StopFollowing(); }
    } stop{*this};
    return DoModal();
}

bool KelPropertySheet::IsButtonEnabled(Button button) const
{
    // Wizards, other buttons and a sheet whose object has gone follow the toolkit's own rule. For
    // a modified object still being created, OK is enabled and Apply is not.
    if (m_properties && m_object && (button == Button::OK || button == Button::Apply))
        return IsOpen() && m_object->IsModified() && !(button == Button::Apply && m_object->IsCreating());
    return CPropertySheet::IsButtonEnabled(button);
}

bool KelPropertySheet::ApplyChanges()
{
    if (!CPropertySheet::ApplyChanges())
        return false;
    if (!m_properties || !m_object)
        return true;
    // The toolkit's step has to succeed first, otherwise no commit is tried. Each commit replaces
    // the stored result, so a success clears an earlier failure.
    m_lastCommit = m_object->Commit();
    if (m_lastCommit.Failed()) {
        DruString text = m_lastCommit.GetText();
        if (text.IsEmpty())
            text = "The change could not be committed.";
        DruMsgDlg(text, MB_OK).DoModal();
        return false;
    }
    for (int index = 0; index < GetPageCount(); ++index) {
        CPropertyPage* page = GetPage(index);
        // Pages not yet created are passed over: they have no dialog to refresh, and
        // InitializeDialog will fill them from the committed object when they are first opened.
        if (page->IsCreated() && page->IsKindOf(RUNTIME_CLASS(KelPropertyPage)))
            static_cast<KelPropertyPage*>(page)->OnUpdate(kelHintCommitted, m_object);
    }
    return true;
}

KelSessPropertySheet::KelSessPropertySheet(const CString& caption, CWnd* parent, UINT selectPage)
    : KelPropertySheet(caption, parent, selectPage)
{
}

KelSessPropertySheet::~KelSessPropertySheet() = default;
