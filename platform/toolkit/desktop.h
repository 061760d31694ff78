#pragma once
// The desktop turns the window model into something a person or a test
// uses. Every modal call of the toolkit (message box, wait cursor, and in
// time file dialogs and sheets) asks the desktop that is current.

#include <stdexcept>

#include "toolkit/cstring.h"
#include "toolkit/transcript.h"
#include "toolkit/wintypes.h"

class CPropertySheet;
class CPropertyPage;
class CFileDialog;

// Raised when a desktop cannot do what it was asked: no desktop installed,
// or a headless run that has no answer queued for a modal dialog.
class DesktopError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ToolkitDesktop {
public:
    virtual ~ToolkitDesktop();

    // Shows text modally and returns the button the person chose.
    virtual int MessageBox(const CString& text, unsigned style) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Runs a sheet or wizard modally; returns when it has closed.
    virtual int RunModalSheet(CPropertySheet& sheet) = 0;
    // Shows the open or save dialog; IDOK with the path set, or IDCANCEL.
    virtual int RunFileDialog(CFileDialog& dialog) = 0;

    // What a sheet tells the desktop showing it; by default each lands in
    // the transcript.
    virtual void PageShown(CPropertySheet& sheet, CPropertyPage& page);
    virtual void WizardButtonsChanged(CPropertySheet& sheet, unsigned long buttons);
    // The statement a property sheet's object would send.
    virtual void PreviewChanged(CPropertySheet& sheet, const CString& statement);

    // Everything this desktop showed and every action it took, in the one
    // form all desktops share.
    DesktopTranscript& Recorder() { return m_recorder; }
    const DesktopTranscript& Recorder() const { return m_recorder; }

    // The desktop in charge; raises DesktopError when none is installed.
    static ToolkitDesktop& Current();
    // Makes desktop current (null: none) and returns the one it replaces.
    static ToolkitDesktop* Install(ToolkitDesktop* desktop);

protected:
    // Asks, through this desktop's message box, before a save dialog's
    // choice replaces a file, when the dialog wants that asked: every
    // desktop asks alike, so a scenario answers it alike. False when the
    // person said No (the dialog is shown again).
    bool MayReplace(CFileDialog& dialog);

private:
    DesktopTranscript m_recorder;
};

// Installs a desktop for a scope and puts the previous one back after it.
class ScopedDesktop {
public:
    explicit ScopedDesktop(ToolkitDesktop& desktop) : m_previous(ToolkitDesktop::Install(&desktop)) {}
    ~ScopedDesktop() { ToolkitDesktop::Install(m_previous); }
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;

private:
    ToolkitDesktop* m_previous;
};

// The buttons a message box of this style offers, as answer ids.
bool MessageBoxOffers(unsigned style, int answer);
