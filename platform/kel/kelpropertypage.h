#pragma once
// A property page of the console: a toolkit page bound to the object it
// edits. Once the page's dialog exists and its OnInitDialog has run (so a
// page can bind its controls there), InitializeDialog fills it.

#include "kel/kelresult.h"
#include "toolkit/propertypage.h"

class KelObject;
class KelPropertySheet;

// The hints OnUpdate gives a page.
enum KelUpdateHint : long {
    // The sheet committed the page's object and stays open: the page takes
    // the object's new state, so that what is now in the database counts as
    // existing.
    kelHintCommitted = 1,
};

class KelPropertyPage : public CPropertyPage {
    DECLARE_DYNAMIC(KelPropertyPage)
public:
    explicit KelPropertyPage(UINT dialogId);
    ~KelPropertyPage() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    virtual int InitializeDialog();
    virtual long OnHelp() const;
    virtual KelResult UpdateObject();
    virtual int Initialized();
    virtual void SetObject(KelObject* const object);
    virtual void Resize(unsigned type, int width, int height);
    virtual void OnUpdate(long hint, CObject* object);

    KelObject* GetObject() const { return m_object; }
    // The sheet showing the page, or null.
    KelPropertySheet* GetPS() const;

private:
    KelObject* m_object = nullptr;
    int m_initialized = 0;
};
