#pragma once
// The console's property sheets: an object's pages as a wizard, or in tabs
// with a live preview of the statement a commit would send.

#include "kel/kelobject.h"
#include "kel/kelresult.h"
#include "toolkit/propertysheet.h"

class KelPropertySheet : public CPropertySheet {
    DECLARE_DYNAMIC(KelPropertySheet)
public:
    explicit KelPropertySheet(const CString& caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~KelPropertySheet() override;

    // Runs the object's pages 0 to GetNumPages()-1 as a modal wizard; the
    // sheet owns the pages and deletes them. ID_WIZFINISH when the wizard
    // finished, 0 when it was cancelled or could not be shown (the reason
    // goes to the trace).
    int DoWizard(KelObject* object);

    // Shows the object's pages in tabs. OK and Apply are offered while the
    // object is modified and commit it; a failed commit shows its text and
    // keeps the sheet open. Apply is not offered while the object is being
    // created: its pages are laid out for a new object, so it is committed
    // with OK, which closes the sheet. IDOK, or IDCANCEL.
    int DoProperties(KelObject* object);

    // What the two runs do before the sheet is shown, for a desktop that
    // shows the sheet without a modal loop: false when nothing can be shown.
    bool PrepareWizard(KelObject* object);
    bool PrepareProperties(KelObject* object);

    // The object shown; null once it has gone away (the sheet then closes).
    KelObject* GetSheetObject() const { return m_object; }
    // The failure of the last commit (success when none failed).
    const KelResult& GetLastCommitResult() const { return m_lastCommit; }

    bool IsButtonEnabled(Button button) const override;

protected:
    bool ApplyChanges() override;

private:
    // Asks the object for its pages and hands each the object; false when a
    // page is missing.
    bool TakePages(KelObject* object);
    // Ends this sheet's connection to its object, if it still has one.
    void StopFollowing();
    void ObjectChanged();
    void ObjectGone();

    KelObject* m_object = nullptr;
    bool m_properties = false;
    KelFollowing m_following;
    KelSessObject* m_previewed = nullptr;  // the object, when its tabs show its statement
    unsigned long long m_shownChanges = 0; // the object's statement changes the desktop was told of
    KelResult m_lastCommit;
};

// The sheet of an object bound to a session.
class KelSessPropertySheet : public KelPropertySheet {
    DECLARE_DYNAMIC(KelSessPropertySheet)
public:
    KelSessPropertySheet(const CString& caption, CWnd* parent, UINT selectPage);
    ~KelSessPropertySheet() override;
};
