#include "toolkit/controllabel.h"

#include <algorithm>
#include <array>

namespace ControlLabel {

namespace {

// The kinds whose own text is what a person reads on them.
bool HasCaption(ControlKind kind)
{
    return kind == ControlKind::PushButton || kind == ControlKind::Radio || kind == ControlKind::CheckBox ||
           kind == ControlKind::Static || kind == ControlKind::GroupBox;
}

// The kinds a static label just before them names.
bool TakesLabel(ControlKind kind)
{
    return kind == ControlKind::Edit || kind == ControlKind::ListBox || kind == ControlKind::ComboBox ||
           kind == ControlKind::RadioGroup;
}

// A static label, or an option whose field follows it ("Size of new files: [  ]").
bool NamesWhatFollows(const ControlTemplate& control)
{
    return control.kind == ControlKind::Static ||
           ((control.kind == ControlKind::Radio || control.kind == ControlKind::CheckBox) && !control.text.IsEmpty());
}

// Whether name is text's first words: "Size" of "Size of new files".
bool StartsWithWords(const std::string& text, const std::string& name)
{
    return !name.empty() && text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
           text[name.size()] == ' ';
}

// The shown text without its decoration: a trailing ':' or "...", the arrows.
std::string Bare(std::string text)
{
    const auto strip = [&text](std::string_view end) {
        if (text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
            text.erase(text.size() - end.size());
    };
    strip(":");
    strip("...");
    strip(" >");
    if (text.rfind("< ", 0) == 0)
        text.erase(0, 2);
    return text;
}

struct Named {
    int id;
    std::string text;
    bool borrowed; // the text of the static label before it
};

std::vector<Named> NamesOf(const DialogTemplate& dialog)
{
    std::vector<Named> names;
    for (size_t at = 0; at < dialog.controls.size(); ++at) {
        const ControlTemplate& control = dialog.controls[at];
        if (control.id == IDC_STATIC)
            continue;
        if (HasCaption(control.kind) && !control.text.IsEmpty())
            names.push_back({control.id, Shown(control.text), false});
        else if (TakesLabel(control.kind) && at > 0 && NamesWhatFollows(dialog.controls[at - 1]))
            names.push_back({control.id, Shown(dialog.controls[at - 1].text), true});
    }
    return names;
}

} // namespace

std::string Shown(const CString& text)
{
    std::string shown;
    const std::string& raw = text.str();
    for (size_t at = 0; at < raw.size(); ++at) {
        if (raw[at] == '&') {
            if (at + 1 < raw.size() && raw[at + 1] == '&')
                shown += raw[++at];
            continue;
        }
        shown += raw[at];
    }
    return shown;
}

std::optional<std::string> Of(const DialogTemplate& dialog, int id)
{
    for (const Named& named : NamesOf(dialog)) {
        if (named.id == id)
            return named.text;
    }
    return std::nullopt;
}

std::vector<int> Find(const DialogTemplate& dialog, const CString& label, const std::vector<ControlKind>& kinds)
{
    const std::string wanted = label.str();
    const auto fits = [&](int id) {
        if (kinds.empty())
            return true;
        const ControlTemplate* control = dialog.FindControl(id);
        return control && std::find(kinds.begin(), kinds.end(), control->kind) != kinds.end();
    };
    // The tiers in the order they are tried, each for a control's own text
    // before a borrowed label; the first with a match wins.
    enum class Match { Exact, Bare, FirstWords };
    const std::array<std::pair<Match, bool>, 6> tiers = {{{Match::Exact, false},
                                                          {Match::Exact, true},
                                                          {Match::Bare, false},
                                                          {Match::Bare, true},
                                                          {Match::FirstWords, false},
                                                          {Match::FirstWords, true}}};
    const std::vector<Named> names = NamesOf(dialog);
    for (const auto& [how, borrowed] : tiers) {
        std::vector<int> ids;
        for (const Named& named : names) {
            const bool match = how == Match::Exact  ? named.text == wanted
                               : how == Match::Bare ? Bare(named.text) == Bare(wanted)
                                                    : StartsWithWords(Bare(named.text), Bare(wanted));
            if (named.borrowed == borrowed && match && fits(named.id) &&
                std::find(ids.begin(), ids.end(), named.id) == ids.end())
                ids.push_back(named.id);
        }
        if (!ids.empty())
            return ids;
    }
    return {};
}

} // namespace ControlLabel
