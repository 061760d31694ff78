/*
 * Turns a form into the console's "schedule add" command and previews when the schedule would run.
 * Changes to the time, the days or the script lead to Update, which has Calendar write the
 * calendar text, lists the next runs and enables OK only if ReadCommonCalendar accepts the text
 * and a script is named. OK leads to Add, which runs sorvcon with the words from AddCommand and
 * closes the dialog only on exit status 0. Preview and command both take their calendar from
 * Calendar, so they can't differ for the same input.
 */
#include "console/gui/schedule_dialog.h"

#include <ctime>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "jobs/child_process.h"
#include "jobs/schedule_calendar.h"
#include "toolkit/failure_text.h"
#include "toolkit/filedialog.h"
#include "tov/tovutility.h"
#include "wxdesk/wx_convert.h"
#include "wxdesk/wx_desktop.h"

namespace {

// The constructor sets this last, and the destructor clears it only if it still points at the
// dialog going away.
ScheduleDialog* g_shown = nullptr;

constexpr int kShownRuns = 5;
// schedule add reads the script and asks the engines; it needs no longer.
constexpr int kAddSeconds = 60;

// Sunday is 0. m_weekdays uses the same numbers, whatever order the boxes are shown in.
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string Text(const wxTextCtrl* control) { return FromWx(control->GetValue()).str(); }

// "2:30" or "02:30" as hour and minute.
bool ReadTime(const std::string& text, int& hour, int& minute)
{
    // One or two digits, a colon, then exactly two: "2:30" has its colon at 1 and a size of 1 + 3
    // = 4. "2:3" and "002:30" are refused.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return false;
    // Has to come before std::stoi, which would take a sign or a leading space and throw on
    // letters. With two digits at most it can't overflow either.
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != colon && (text[i] < '0' || text[i] > '9'))
            return false;
    }
    hour = std::stoi(text.substr(0, colon));
    minute = std::stoi(text.substr(colon + 1));
    // "24:00" fails here with hour already set to 24, so the two results count only when this
    // returns true.
    return hour < 24 && minute < 60;
}

// 5 becomes "05" and 30 stays "30", so a time typed as 2:30 goes into the calendar as 02:30.
std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

} // namespace

ScheduleDialog* ScheduleDialog::Shown() { return g_shown; }

ScheduleDialog::ScheduleDialog(wxWindow* parent, WxDesktop& desktop, std::string instanceFolder, std::string script)
    : wxDialog(parent, wxID_ANY, "Schedule backup script", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_desktop(desktop), m_instanceFolder(std::move(instanceFolder))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    // Fills the left cell of a row; what is added to the grid next lands in the right one. A row
    // therefore needs exactly one label and one item after it.
    const auto label = [&](const char* text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };

    label("&Script:");
    auto* scriptRow = new wxBoxSizer(wxHORIZONTAL);
    m_script = new wxTextCtrl(this, wxID_ANY, ToWx(CString(script)), wxDefaultPosition, wxSize(380, -1));
    auto* choose = new wxButton(this, wxID_ANY, "C&hoose...");
    scriptRow->Add(m_script, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    scriptRow->Add(choose, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(scriptRow, 1, wxEXPAND);

    label("N&ame:");
    m_name = new wxTextCtrl(this, wxID_ANY);
    m_name->SetHint("from the script's file name");
    grid->Add(m_name, 1, wxEXPAND);

    label("&Runs:");
    auto* daysRow = new wxBoxSizer(wxHORIZONTAL);
    m_days = new wxChoice(this, wxID_ANY);
    // Calendar and Update go by the position of these entries (1 the weekdays, 2 the day of the
    // month), so a new or moved entry has to be followed there.
    m_days->Append("every day");
    m_days->Append("on the weekdays");
    m_days->Append("on the day of the month");
    m_days->SetSelection(0);
    daysRow->Add(m_days, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // Monday first, as a person reads a week.
    m_weekdays.resize(7);
    for (int day : {1, 2, 3, 4, 5, 6, 0}) {
        // Stored by day number, not by place on screen: Sunday is made last but sits in slot 0.
        m_weekdays[static_cast<size_t>(day)] = new wxCheckBox(this, wxID_ANY, kDayNames[day]);
        daysRow->Add(m_weekdays[static_cast<size_t>(day)], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    }
    m_monthDay = new wxSpinCtrl(this, wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 31, 1);
    daysRow->Add(m_monthDay, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    grid->Add(daysRow, 1, wxEXPAND);

    label("At (&HH:MM):");
    m_time = new wxTextCtrl(this, wxID_ANY, "02:30", wxDefaultPosition, wxSize(80, -1));
    grid->Add(m_time, 0);

    label("&Keep:");
    auto* keepRow = new wxBoxSizer(wxHORIZONTAL);
    m_keep = new wxChoice(this, wxID_ANY);
    // The position counts here as well: 0 adds no option, 1 is --keep-last and 2 is --keep-days.
    // The number beside it means runs or days accordingly.
    m_keep->Append("every run folder");
    m_keep->Append("the last runs:");
    m_keep->Append("the runs of the last days:");
    m_keep->SetSelection(0);
    m_keepCount = new wxSpinCtrl(this, wxID_ANY, "7", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100000, 7);
    keepRow->Add(m_keep, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    keepRow->Add(m_keepCount, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(keepRow, 1, wxEXPAND);

    label("&Notify with:");
    m_notify = new wxTextCtrl(this, wxID_ANY);
    m_notify->SetHint("a command run when a run does not end complete");
    grid->Add(m_notify, 1, wxEXPAND);

    // Takes the label's cell, so that the check box lands in the second column.
    grid->AddSpacer(0);
    m_testRestore = new wxCheckBox(this, wxID_ANY, "&Test-restore each complete run into a scratch folder");
    grid->Add(m_testRestore, 0);
    column->Add(grid, 0, wxEXPAND | wxALL, 10);

    column->Add(new wxStaticText(this, wxID_ANY, "Next runs:"), 0, wxLEFT | wxRIGHT, 10);
    m_next = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 100), wxTE_MULTILINE | wxTE_READONLY);
    column->Add(m_next, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);

    const auto update = [this](wxCommandEvent&) { Update(); };
    // The name, the keep count and the test-restore box are not bound: Update uses none of their
    // values, and AddCommand reads them when OK is pressed.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_script, m_time, m_notify})
        control->Bind(wxEVT_TEXT, update);
    m_days->Bind(wxEVT_CHOICE, update);
    m_keep->Bind(wxEVT_CHOICE, update);
    for (wxCheckBox* box : m_weekdays)
        box->Bind(wxEVT_CHECKBOX, update);
    m_monthDay->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { Update(); });
    // The text event is bound as well, so a day typed into the field reaches the preview.
    m_monthDay->Bind(wxEVT_TEXT, update);
    choose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_desktop.Guarded([this] {
            const std::string folder = TovUtility::GetZunderHome().str() + "/sysman/scripts";
            CFileDialog dialog(TRUE, "bdf", "*.bdf", OFN_HIDEREADONLY,
                               "Backup scripts (*.bdf)|*.bdf|All files (*.*)|*.*||");
            // Only the pointer is stored, so folder has to live until RunFileDialog returns.
            dialog.m_ofn.lpstrInitialDir = folder.c_str();
            if (m_desktop.RunFileDialog(dialog) == IDOK)
                m_script->SetValue(ToWx(dialog.GetPathName()));
        });
    });
    // This handler takes the event without skipping it, so wxDialog's own OK handling does not
    // close the dialog; Add decides that.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_desktop.Guarded([this] { Add(); }); }, wxID_OK);
    // Gives the first preview and greys the fields that don't apply to the starting choices.
    Update();
    g_shown = this;
}

ScheduleDialog::~ScheduleDialog()
{
    if (g_shown == this)
        g_shown = nullptr;
}

std::optional<std::string> ScheduleDialog::Calendar() const
{
    int hour = 0;
    int minute = 0;
    // Nothing comes back in two cases, a time that can't be read and weekdays chosen with no box
    // ticked. Update tells them apart for its message.
    if (!ReadTime(Text(m_time), hour, minute))
        return std::nullopt;
    const std::string at = TwoDigits(hour) + ":" + TwoDigits(minute);
    switch (m_days->GetSelection()) {
    case 1: {
        std::string days;
        // systemd reads Mon..Sun; Sunday last, as the boxes show.
        for (int day : {1, 2, 3, 4, 5, 6, 0}) {
            // Monday and Wednesday at 2:30 give "Mon,Wed *-*-* 02:30". Boxes left ticked under
            // another choice of days are ignored, as only this case reads them.
            if (m_weekdays[static_cast<size_t>(day)]->GetValue())
                days += (days.empty() ? "" : ",") + std::string(kDayNames[day]);
        }
        if (days.empty())
            return std::nullopt;
        return days + " *-*-* " + at;
    }
    case 2:
        // Day 5 at 02:30 gives "*-*-05 02:30".
        return "*-*-" + TwoDigits(m_monthDay->GetValue()) + " " + at;
    default:
        return "*-*-* " + at;
    }
}

std::vector<std::string> ScheduleDialog::AddCommand() const
{
    // Each value is an element of its own, so a path with spaces is not quoted here. Add has made
    // sure of a calendar before it asks for the words; without one the word is empty.
    std::vector<std::string> words = {"--instance", m_instanceFolder, "schedule",      "add",
                                      "--script",   Text(m_script),   "--on-calendar", Calendar().value_or("")};
    // An empty field leaves its option out instead of passing an empty value.
    if (const std::string name = Text(m_name); !name.empty())
        words.insert(words.end(), {"--name", name});
    // The second entry with 7 gives --keep-last 7, the third --keep-days 7.
    if (m_keep->GetSelection() > 0)
        words.insert(words.end(), {m_keep->GetSelection() == 1 ? "--keep-last" : "--keep-days",
                                   std::to_string(m_keepCount->GetValue())});
    if (const std::string notify = Text(m_notify); !notify.empty())
        words.insert(words.end(), {"--notify", notify});
    if (m_testRestore->GetValue())
        words.push_back("--test-restore");
    return words;
}

void ScheduleDialog::Update()
{
    const int days = m_days->GetSelection();
    for (wxCheckBox* box : m_weekdays)
        box->Enable(days == 1);
    m_monthDay->Enable(days == 2);
    m_keepCount->Enable(m_keep->GetSelection() > 0);
    const std::optional<std::string> calendar = Calendar();
    // Stays empty both when there is no calendar and when the text can't be read, so this one
    // value decides about OK below.
    std::optional<CommonCalendar> common;
    if (calendar)
        common = ReadCommonCalendar(*calendar);
    std::string text;
    int hour = 0;
    int minute = 0;
    // Calendar doesn't say why it failed. If the time reads well, the missing weekday is the only
    // reason left.
    if (!calendar)
        text = ReadTime(Text(m_time), hour, minute) ? "Choose at least one weekday."
                                                    : "Give the time as HH:MM, such as 02:30.";
    else if (!common)
        text = "The calendar " + *calendar + " is not one both engines read (" + kCommonForms + ").";
    else {
        text = "Calendar: " + *calendar + "\n";
        for (const std::string& run : CommonNextRuns(*common, std::time(nullptr), kShownRuns))
            text += run + "\n";
    }
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT: the preview is not the person's input.
    m_next->ChangeValue(ToWx(CString(text)));
    // The button comes from CreateStdDialogButtonSizer and has no member, so it is looked up by
    // its id.
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Enable(common && !Text(m_script).empty());
}

void ScheduleDialog::Add()
{
    // Past this point AddCommand has a real calendar to pass on.
    if (!Calendar())
        return;
    std::vector<std::string> argv = {TovUtility::GetZunderHome().str() + "/bin/sorvcon"};
    const std::vector<std::string> words = AddCommand();
    argv.insert(argv.end(), words.begin(), words.end());
    const ToolRun run = RunTool(argv, "", kAddSeconds);
    // Both streams are kept, so a failure is shown with whatever the tool wrote, to either of
    // them.
    const std::string said = run.output + run.error;
    // The dialog stays open with its fields as they were, so the input can be changed and OK
    // pressed again.
    if (run.status != 0) {
        m_desktop.MessageBox(
            CString("The schedule was not added.\n\n" + (said.empty() ? "schedule add failed." : said)), MB_OK);
        return;
    }
    // Set before the modal loop ends, and only on success, so it is there once ShowModal returns
    // wxID_OK.
    m_said = said;
    EndModal(wxID_OK);
}
