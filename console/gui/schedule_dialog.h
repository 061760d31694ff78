#pragma once
// The navigator's "Schedule backup script...": a backup script, a calendar
// of the forms both engines read (every day, chosen weekdays or a day of
// the month, at a time), its retention, a notifier and the test restore,
// with the calendar's next runs shown as it is made. OK hands the schedule
// to the console's own schedule add, so that a schedule made here is the
// one the command line would make, written by the same engines.

#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class WxDesktop;
class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxTextCtrl;
struct CommonCalendar;

class ScheduleDialog : public wxDialog {
public:
    ScheduleDialog(wxWindow* parent, WxDesktop& desktop, std::string instanceFolder, std::string script);
    ~ScheduleDialog() override;

    // The dialog up now (null when none), for whoever drives it.
    static ScheduleDialog* Shown();

    // The calendar expression the choices make; none while the time is not HH:MM or no weekday is chosen.
    std::optional<std::string> Calendar() const;
    // The schedule add command line the choices make (after the console's program).
    std::vector<std::string> AddCommand() const;
    // What schedule add said, once OK succeeded.
    const std::string& Said() const { return m_said; }

    wxTextCtrl* Script() const { return m_script; }
    wxTextCtrl* Name() const { return m_name; }
    wxChoice* Days() const { return m_days; }
    wxCheckBox* Weekday(int cronDay) const { return m_weekdays[static_cast<size_t>(cronDay)]; }
    wxSpinCtrl* MonthDay() const { return m_monthDay; }
    wxTextCtrl* Time() const { return m_time; }
    wxChoice* Keep() const { return m_keep; }
    wxSpinCtrl* KeepCount() const { return m_keepCount; }
    wxTextCtrl* Notify() const { return m_notify; }
    wxCheckBox* TestRestore() const { return m_testRestore; }
    wxTextCtrl* NextRuns() const { return m_next; }

private:
    void Update();
    void Add();

    WxDesktop& m_desktop;
    std::string m_instanceFolder;
    wxTextCtrl* m_script = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxChoice* m_days = nullptr;
    std::vector<wxCheckBox*> m_weekdays; // by cron's number, 0 Sunday
    wxSpinCtrl* m_monthDay = nullptr;
    wxTextCtrl* m_time = nullptr;
    wxChoice* m_keep = nullptr;
    wxSpinCtrl* m_keepCount = nullptr;
    wxTextCtrl* m_notify = nullptr;
    wxCheckBox* m_testRestore = nullptr;
    wxTextCtrl* m_next = nullptr;
    std::string m_said;
};
