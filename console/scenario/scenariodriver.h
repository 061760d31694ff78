#pragma once
// What a desktop gives the scenario runner: the desktop to install, a way
// to run a start (which may open a modal sheet, wizard, message box or
// file dialog) while performing the scenario's actions each once its window
// is in front, and the page in front for the runner's checks.
//
// The headless desktop pulls each action from its modal loop. A graphical
// desktop performs each on the real widget of the same control once the
// right window is up (the sheet on that page, the message box, the file
// dialog), and fails the run with the action's text if it never comes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/useraction.h"

class CWnd;
class ToolkitDesktop;

class ScenarioDriver {
public:
    // What the window in front waits for when it asks for its next action.
    struct Waiting {
        enum class Kind { Sheet, Message, FileDialog };
        Kind kind = Kind::Sheet;
        std::string text; // the sheet and its page, the question, the dialog's settings
    };

    // The runner's side: the next action for the window in front (the
    // runner checks what comes before it), or none when the scenario has
    // nothing more for it. It may throw to end the run; the desktop lets
    // that pass, unwinding the module's frames.
    class Actions {
    public:
        virtual ~Actions();
        virtual std::optional<UserAction> Next(const Waiting& waiting) = 0;
    };

    virtual ~ScenarioDriver();
    virtual ToolkitDesktop& Desktop() = 0;
    // Calls start with the desktop installed, handing it actions until start returns.
    virtual void Run(const std::function<void()>& start, Actions& actions) = 0;
    // The page in front, the window the next action or check is for; null when none.
    virtual CWnd* Front() = 0;
};

// The drivers a program knows by name ("headless" always; a graphical
// console adds its own). A factory makes a new driver for one run.
namespace ScenarioDrivers {
using Factory = std::function<std::unique_ptr<ScenarioDriver>()>;
void Add(const std::string& name, Factory factory);
std::unique_ptr<ScenarioDriver> Make(const std::string& name);
} // namespace ScenarioDrivers
