// The object's pages run as a wizard: navigation, the buttons the pages set,
// refused buttons, ownership of the pages, and the failures of a run.

#include "window_fixture.h"

#include <optional>

#include "kel/kelobject.h"

using namespace wid;

namespace {

using Button = CPropertySheet::Button;

// What the pages of one run did, kept outside the pages: the sheet deletes them.
struct WizardLog {
    Lines lines;
    // Compared with pagesDeleted to show that no page is left behind, also when a run fails.
    int pagesMade = 0;
    int pagesDeleted = 0;
};

// How one page behaves.
struct PagePlan {
    // A vector, because a case may send several messages in a row to show that the last one
    // decides.
    std::vector<DWORD> buttonsOnInit;   // PSM_SETWIZBUTTONS sent, in order, when first initialised
    std::optional<DWORD> buttonsOnNext; // sent when leaving by Next
    std::optional<DWORD> buttonsOnBack; // sent when leaving by Back
    int refuseNext = 0;                 // how many Next presses stay (-1) before one moves on
    int refuseFinish = 0;               // how many Finish presses stay (0) before one closes
    UINT dialog = 0;                    // the page's template; 0: 400 + its index
};

class WizardPage : public KelPropertyPage {
public:
    // The page keeps its own copy of the plan, since it counts the refusals down in it, but only a
    // reference to the log, which must outlive the page because the destructor still writes to it.
    // The maker is only compared, never used.
    WizardPage(UINT dialogId, PagePlan plan, WizardLog& log, const KelObject* maker)
        : KelPropertyPage(dialogId), m_plan(std::move(plan)), m_log(log), m_maker(maker)
    {
        ++m_log.pagesMade;
    }
    ~WizardPage() override { ++m_log.pagesDeleted; }

    void SetObject(KelObject* const object) override
    {
        KelPropertyPage::SetObject(object);
        Note("SetObject");
    }
    int InitializeDialog() override
    {
        // Tells whether the page was given the very object that created it.
        Note(std::string("init object=") + (GetObject() == m_maker ? "same" : "other"));
        for (DWORD buttons : m_plan.buttonsOnInit)
            SetButtons(buttons);
        return 1;
    }
    BOOL OnSetActive() override
    {
        Note("active");
        return KelPropertyPage::OnSetActive();
    }
    LRESULT OnWizardNext() override
    {
        // The counter is tested and then lowered. With refuseNext 1 the first press sees 1 and
        // returns -1 to stay, and the second sees 0 and returns 0 to move on. Later presses see
        // negative values and move on too.
        const LRESULT move = m_plan.refuseNext-- > 0 ? -1 : 0;
        Note("next -> " + std::to_string(move));
        // Sent only when the page is really left. If the next page is shown for the first time,
        // its InitializeDialog runs afterwards and its own buttons replace these.
        if (move == 0 && m_plan.buttonsOnNext)
            SetButtons(*m_plan.buttonsOnNext);
        return move;
    }
    LRESULT OnWizardBack() override
    {
        Note("back -> 0");
        if (m_plan.buttonsOnBack)
            SetButtons(*m_plan.buttonsOnBack);
        return 0;
    }
    BOOL OnWizardFinish() override
    {
        // The same countdown as for Next, but here FALSE keeps the wizard open and TRUE closes it.
        const BOOL close = m_plan.refuseFinish-- > 0 ? FALSE : TRUE;
        Note("finish -> " + std::to_string(close));
        return close;
    }
    void OnCancel() override
    {
        Note("cancel");
        KelPropertyPage::OnCancel();
    }

protected:
    // A field's text reaches the object only when the field loses the focus.
    void OnNameKillFocus()
    {
        CString text;
        GetDlgItemText(kName, text);
        Note("killfocus '" + text.str() + "'");
    }

    DECLARE_MESSAGE_MAP()

private:
    // Starts the line with the dialog id, so the pages can be told apart in one shared log, as in
    // "401 next -> -1".
    void Note(const std::string& what) { m_log.lines.push_back(std::to_string(GetDialogId()) + " " + what); }
    // The message goes to the sheet, which owns the buttons; the flags travel in the last
    // parameter.
    void SetButtons(DWORD buttons) { GetPS()->SendMessage(PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(buttons)); }

    PagePlan m_plan;
    WizardLog& m_log;
    const KelObject* m_maker;
};

BEGIN_MESSAGE_MAP(WizardPage, KelPropertyPage)
ON_EN_KILLFOCUS(kName, OnNameKillFocus)
END_MESSAGE_MAP()

// An object whose pages are made from plans; it may count more pages than it gives.
class WizardObject : public KelSessObject {
public:
    // Without a count the number of plans is used. It is read from m_plans and not from the
    // parameter, which has been moved from by then, so m_plans must stay declared before m_count.
    WizardObject(std::vector<PagePlan> plans, WizardLog& log, std::optional<unsigned> count = {})
        : KelSessObject(kelTablespace), m_plans(std::move(plans)), m_log(log),
          m_count(count.value_or(static_cast<unsigned>(m_plans.size())))
    {
    }
    unsigned GetNumPages() const override { return m_count; }
    KelPropertyPage* GetPageAt(unsigned index) const override
    {
        // Past the last plan there is no page, even when GetNumPages promises more. This is how a
        // test makes an object that counts pages it cannot give.
        if (index >= m_plans.size())
            return nullptr;
        const PagePlan& plan = m_plans[index];
        // Without a template of its own the page at index 2 uses dialog 402. The object keeps no
        // pointer to the page; the sheet deletes it.
        return new WizardPage(plan.dialog ? plan.dialog : kWizardDialog + index, plan, m_log, this);
    }

private:
    std::vector<PagePlan> m_plans;
    WizardLog& m_log;
    unsigned m_count;
};

class Wizard : public WindowTest {
protected:
    void Queue(std::initializer_list<UserAction> actions)
    {
        for (const UserAction& action : actions)
            desktop.Queue(action);
    }
    static UserAction Press(Button button) { return UserAction::PressButton(button); }

    // The style of a WizardButtons entry holds the flags that were set, one entry for each time
    // they were sent.
    std::vector<unsigned> ButtonsShown() const
    {
        std::vector<unsigned> shown;
        for (const TranscriptEntry& entry : desktop.EntriesOf(TranscriptEntry::Kind::WizardButtons))
            shown.push_back(entry.style);
        return shown;
    }
};

} // namespace

TEST_F(Wizard, BackNextAndFinishFollowThePagesAndTheButtonsTheySet)
{
    WizardLog log;
    {
        // The values of a plan are the buttons on init, on Next and on Back, then the refused Next
        // and the refused Finish presses. The middle page refuses one Next, the last page one
        // Finish.
        WizardObject object({PagePlan{{PSWIZB_NEXT}, PSWIZB_BACK | PSWIZB_NEXT, {}, 0, 0},
                             PagePlan{{PSWIZB_BACK | PSWIZB_NEXT}, PSWIZB_BACK | PSWIZB_FINISH, PSWIZB_NEXT, 1, 0},
                             PagePlan{{}, {}, {}, 0, 1}},
                            log);
        KelSessPropertySheet sheet("", nullptr, 0);
        // The second Next is the refused one, so Back starts from the middle page. Two more Next
        // presses reach the last page, where the first Finish is refused and the second closes.
        Queue({Press(Button::Next), Press(Button::Next), Press(Button::Back), Press(Button::Next), Press(Button::Next),
               Press(Button::Finish), Press(Button::Finish)});

        EXPECT_EQ(sheet.DoWizard(&object), ID_WIZFINISH);
        EXPECT_EQ(desktop.PendingActions(), 0);
        EXPECT_EQ(log.pagesDeleted, 0) << "the sheet keeps its pages until it goes";
    }
    EXPECT_EQ(log.pagesMade, 3);
    EXPECT_EQ(log.pagesDeleted, 3);
    // The object is set on all three pages before the first one is shown, while a page is
    // initialised only when the wizard first reaches it.
    EXPECT_EQ(log.lines, (Lines{
                             "400 SetObject",
                             "401 SetObject",
                             "402 SetObject",
                             "400 init object=same",
                             "400 active",
                             "400 next -> 0",
                             "401 init object=same",
                             "401 active",
                             "401 next -> -1", // stays
                             "401 back -> 0",
                             "400 active",
                             "400 next -> 0",
                             "401 active", // created once, so not filled again
                             "401 next -> 0",
                             "402 init object=same",
                             "402 active",
                             "402 finish -> 0", // stays
                             "402 finish -> 1",
                         }));
    // Back is 1, Next is 2 and Finish is 4. Page 400 sends 2 on init and 3 on Next, page 401 sends
    // 3 on init and 2 on Back, page 400 sends 3 again, and page 401 leaves with 5. The refused
    // presses send nothing.
    EXPECT_EQ(ButtonsShown(), (std::vector<unsigned>{2, 3, 3, 2, 3, 5}));
}

TEST_F(Wizard, OnlyTheButtonsLastSetCanBePressed)
{
    struct Case {
        std::vector<DWORD> sent;
        bool back, next, finish;
    };
    // The flags sent by the only page, followed by whether Back, Next and Finish may then be
    // pressed. A disabled Finish counts as one that cannot be pressed.
    const Case cases[] = {
        {{}, false, false, false},
        {{PSWIZB_BACK}, true, false, false},
        {{PSWIZB_NEXT}, false, true, false},
        {{PSWIZB_FINISH}, false, false, true},
        {{PSWIZB_DISABLEDFINISH}, false, false, false},
        {{PSWIZB_BACK | PSWIZB_FINISH}, true, false, true},
        {{PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH, PSWIZB_NEXT}, false, true, false}, // the last one counts
    };
    for (const Case& c : cases) {
        for (const auto& [button, enabled, name] :
             {std::tuple{Button::Back, c.back, "back"}, std::tuple{Button::Next, c.next, "next"},
              std::tuple{Button::Finish, c.finish, "finish"}}) {
            HeadlessDesktop person; // a queue of its own: a refused press leaves the Cancel behind
            ScopedDesktop installed(person);
            WizardLog log;
            WizardObject object({PagePlan{c.sent, {}, {}, 0, 0}}, log);
            person.Queue(Press(button));
            // Closes the wizard if the press before it was accepted but did not end the run.
            person.Queue(Press(Button::Cancel));
            std::string error;
            {
                // The sheet has its own scope so that its pages are deleted before they are
                // counted below.
                KelSessPropertySheet sheet("", nullptr, 0);
                try {
                    sheet.DoWizard(&object);
                } catch (const DesktopError& e) {
                    error = e.what();
                }
            }
            // A button's name appears in the log only when the page's handler for that button ran,
            // as in "back -> 0". An accepted press must reach the handler and a refused one must
            // not.
            const bool handled = std::find_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
                                     return line.find(name) != std::string::npos;
                                 }) != log.lines.end();
            const std::string what = std::to_string(c.sent.empty() ? 0 : c.sent.back()) + " " + name;
            EXPECT_EQ(handled, enabled) << what;
            // The other half of the check: a refused press must also be reported as an error about
            // a button that is not enabled.
            EXPECT_EQ(error.find("is not enabled") != std::string::npos, !enabled) << what << ": " << error;
            EXPECT_EQ(log.pagesDeleted, 1) << what;
        }
    }
}

TEST_F(Wizard, CancelClosesWithZero)
{
    WizardLog log;
    WizardObject object({PagePlan{{PSWIZB_NEXT}, {}, {}, 0, 0}, PagePlan{}, PagePlan{}}, log);
    {
        KelSessPropertySheet sheet("", nullptr, 0);
        Queue({Press(Button::Next), Press(Button::Cancel)});
        EXPECT_EQ(sheet.DoWizard(&object), 0);
    }
    // Cancel reaches the page that was visited earlier as well as the current one, and the current
    // one hears of it last.
    EXPECT_EQ(log.lines.back(), "401 cancel");
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "400 cancel"), log.lines.end());
    EXPECT_EQ(std::find(log.lines.begin(), log.lines.end(), "402 cancel"), log.lines.end()) << "never created";
    // The third page was never shown, but it was made and must be deleted with the others.
    EXPECT_EQ(log.pagesDeleted, 3);
}

TEST_F(Wizard, PressingAButtonTakesTheFocusFromTheFieldFirst)
{
    WizardLog log;
    // The second page sends no buttons of its own, so Finish can be pressed only because the first
    // page enabled it when it was left.
    WizardObject object({PagePlan{{PSWIZB_NEXT}, PSWIZB_BACK | PSWIZB_FINISH, {}, 0, 0}, PagePlan{}}, log);
    KelSessPropertySheet sheet("", nullptr, 0);
    Queue({UserAction::TypeText(kName, "tape0"), Press(Button::Next), UserAction::TypeText(kName, "/backup"),
           Press(Button::Finish)});
    EXPECT_EQ(sheet.DoWizard(&object), ID_WIZFINISH);
    // The four lines skipped are SetObject for both pages, then init and active of page 400.
    const Lines tail(log.lines.begin() + 4, log.lines.end()); // after the first page came up
    // The killfocus line comes before the button's own line, so a page that stores its field on
    // losing the focus has done so before Next or Finish is handled.
    EXPECT_EQ(tail, (Lines{"400 killfocus 'tape0'", "400 next -> 0", "401 init object=same", "401 active",
                           "401 killfocus '/backup'", "401 finish -> 1"}));
}

TEST_F(Wizard, AnObjectWithoutItsPagesGetsNoWizard)
{
    struct Case {
        std::vector<PagePlan> plans;
        unsigned counted;
        const char* why;
    };
    // The object promises more pages than it has in the first two cases, has none in the third,
    // and in the last names a template that is not in the test module.
    const Case cases[] = {
        {{}, 4, "counts 4 pages but gives none at index 0"},
        {{PagePlan{}}, 2, "counts 2 pages but gives none at index 1"},
        {{}, 0, "has no pages"},
        {{PagePlan{{}, {}, {}, 0, 0, 499}}, 1, "Dialog 499 was not found"},
    };
    for (const Case& c : cases) {
        // The trace collects text over the whole test, so without this a message from an earlier
        // case could satisfy the search below.
        trace.clear();
        HeadlessDesktop person;
        ScopedDesktop installed(person);
        WizardLog log;
        WizardObject object(c.plans, log, c.counted);
        {
            KelSessPropertySheet sheet("", nullptr, 0);
            // This press would be consumed if a wizard came up. It must still be waiting
            // afterwards.
            person.Queue(Press(Button::Finish));
            EXPECT_EQ(sheet.DoWizard(&object), 0) << c.why;
        }
        EXPECT_NE(trace.find(c.why), std::string::npos) << trace;
        EXPECT_EQ(person.PendingActions(), 1) << "nothing was shown to take the action";
        EXPECT_TRUE(person.Transcript().empty());
        // A page may already have been made when the run is given up, as in the last case, so the
        // two counts are compared instead of expecting a fixed number.
        EXPECT_EQ(log.pagesDeleted, log.pagesMade) << "every page made is freed";
    }
}

TEST_F(Wizard, ARunWithNoActionQueuedFailsInsteadOfWaiting)
{
    WizardLog log;
    {
        WizardObject object({PagePlan{{PSWIZB_NEXT}, {}, {}, 0, 0}}, log);
        KelSessPropertySheet sheet("", nullptr, 0);
        try {
            sheet.DoWizard(&object);
            // Reached only if DoWizard returns. The expected way out is the exception, whose text
            // must name the page and the reason.
            ADD_FAILURE() << "the wizard returned without an action";
        } catch (const DesktopError& error) {
            EXPECT_NE(std::string(error.what()).find("page 400"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("no action is queued"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(log.pagesDeleted, 1);
}

TEST_F(Wizard, TheObjectMayGoBeforeTheSheet)
{
    // Declared first and so destroyed last: the sheet deletes its page when the test ends, and the
    // page's destructor still counts in this log.
    WizardLog log;
    KelSessPropertySheet sheet("", nullptr, 0);
    // On the heap, so that it can be destroyed while the sheet still exists.
    auto object = std::make_unique<WizardObject>(std::vector<PagePlan>{PagePlan{{PSWIZB_NEXT}, {}, {}, 0, 0}}, log);
    desktop.Queue(Press(Button::Cancel));
    EXPECT_EQ(sheet.DoWizard(object.get()), 0);
    object.reset(); // the sheet, destroyed later, must not reach for it
}
