#pragma once
// What the window tests share: a resource module of their own in a
// temporary folder, a headless desktop, the captured trace, and small pages
// that write down what their handlers saw.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kel/kelpropertypage.h"
#include "kel/kelpropertysheet.h"
#include "support/tempdir.h"
#include "toolkit/headless_desktop.h"

// Dialogs and controls of the test module (see window_fixture.cpp).
namespace wid {
constexpr UINT kControlsDialog = 100;
constexpr int kName = 101; // edit
constexpr int kSize = 102; // edit
constexpr int kGo = 103;   // push button
constexpr int kA1 = 111;   // radio, first of group A
constexpr int kA2 = 112;
constexpr int kA3 = 113;
constexpr int kB1 = 121; // radio, first of group B
constexpr int kB2 = 122;
constexpr int kCheck = 131; // check box
constexpr int kNotifyList = 141;
constexpr int kQuietList = 142; // a list box without NOTIFY
constexpr int kCombo = 151;
constexpr int kDisabledEdit = 161;
constexpr int kHiddenButton = 162;
constexpr int kFarButton = 40000; // an id above the signed 16-bit range

constexpr UINT kRadioGroupDialog = 200;
constexpr int kUnits = 12531; // the radio group control, text "K|M"

constexpr UINT kPictureDialog = 300; // 20 x 10 pixels, no controls
constexpr UINT kPictureBitmap = 300; // 4 x 3 pixels, see kPicture
constexpr UINT kWideBitmap = 301;    // 30 x 2 pixels, wider than the page
constexpr UINT kMissingBitmap = 399;

constexpr UINT kWizardDialog = 400; // 400, 401, 402: an edit kName and a button kGo each
} // namespace wid

// Rows of the 4 x 3 picture, 0xRRGGBB.
extern const std::uint32_t kPicture[3][4];

// Registers the test module, installs a headless desktop and captures the trace.
class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Do(const UserAction& action) { desktop.Perform(action); }

    TempDir dir;
    HeadlessDesktop desktop;
    std::string trace;

private:
    ScopedDesktop m_installed{desktop};
    std::function<void(std::string_view)> m_previousSink;
};

// A page that writes one line per notification it handles: "change 101 'ab'"
// (the control's text at that moment), plus what `state` adds when set.
class RecordingPage : public KelPropertyPage {
public:
    explicit RecordingPage(UINT dialogId) : KelPropertyPage(dialogId) {}

    std::vector<std::string> log;
    std::function<std::string()> state;

    void Record(const std::string& event, int id);
    // The log since the last call.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

protected:
    template <int Id> void OnChange() { Record("change", Id); }
    template <int Id> void OnKillFocus() { Record("killfocus", Id); }
    template <int Id> void OnClicked() { Record("clicked", Id); }
    template <int Id> void OnSelChange() { Record("selchange", Id); }
    template <int Id> void OnDblClk() { Record("dblclk", Id); }
    template <int Id> void OnSelCancel() { Record("selcancel", Id); }
};

// A page shown alone in a sheet, in front of the desktop, so that a test
// performs a person's actions on it at once.
template <class Page> class ShownPage {
public:
    template <class... Args>
    explicit ShownPage(HeadlessDesktop& desktop, Args&&... args) : m_desktop(desktop), page(std::forward<Args>(args)...)
    {
        sheet.AddPage(&page);
        if (!m_desktop.Show(sheet))
            throw std::runtime_error("the test page could not be shown");
    }
    ~ShownPage() { m_desktop.Close(sheet); }
    ShownPage(const ShownPage&) = delete;
    ShownPage& operator=(const ShownPage&) = delete;

private:
    HeadlessDesktop& m_desktop;

public:
    Page page;
    KelPropertySheet sheet{""}; // destroyed first: it destroys the page's window
};

using Lines = std::vector<std::string>;
