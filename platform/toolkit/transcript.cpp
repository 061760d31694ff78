/*
 * Records what a desktop showed as an ordered list of entries and prints them as lines. Most
 * recorders build a whole entry for Record, while Action and Preview write into the text of an
 * entry that Add has already appended, then call KeepWithinLimit themselves. Outcomes arrive later
 * and go to the newest entry of the matching kind. Entries that are let go leave their larger text
 * buffers in a spare pool, from which Add takes storage for new ones.
 */
#include "toolkit/transcript.h"

#include <algorithm>
#include <sstream>

#include "toolkit/filedialog.h"
#include "toolkit/useraction.h"

std::string WizardButtonsText(unsigned long buttons)
{
    std::string text;
    const std::pair<unsigned long, const char*> names[] = {
        {PSWIZB_BACK, "Back"}, {PSWIZB_NEXT, "Next"}, {PSWIZB_FINISH, "Finish"}};
    // The table's order decides the order of the words, whatever the bit values; bits not listed
    // here add nothing.
    for (const auto& [flag, name] : names) {
        if (buttons & flag)
            text += text.empty() ? name : std::string(" ") + name;
    }
    return text.empty() ? "none" : text;
}

void DesktopTranscript::Action(const UserAction& action)
{
    std::string& line = Add(TranscriptEntry::Kind::Note).Bytes();
    // A recycled text still holds the words of its old entry, so it is emptied before anything is
    // appended.
    line.clear();
    line.append("action: ");
    action.AppendDescription(line);
    KeepWithinLimit();
}

void DesktopTranscript::Message(const CString& text, unsigned style)
{
    Record({TranscriptEntry::Kind::Message, text, style, 0});
}

void DesktopTranscript::Answered(int answer)
{
    // The answer goes to the newest message; with no message recorded it is dropped.
    if (TranscriptEntry* entry = Last(TranscriptEntry::Kind::Message))
        entry->answer = answer;
}

void DesktopTranscript::FileDialog(const CFileDialog& dialog)
{
    std::ostringstream settings;
    settings << (dialog.IsOpenDialog() ? "open" : "save") << " dialog: extension \""
             << dialog.GetDefaultExtension().str() << "\", file \"" << dialog.GetInitialFileName().str() << "\", flags "
             << dialog.m_ofn.Flags << ", folder \"" << dialog.GetInitialDirectory().str() << "\", filter \""
             << dialog.GetFilter().str() << "\", owner ";
    // The owner by its dialog or control id, so that a reader sees which page asked.
    if (const CWnd* owner = dialog.GetOwner())
        settings << owner->GetDlgCtrlID();
    else
        settings << "none";
    Record({TranscriptEntry::Kind::FileDialog, CString(settings.str()), static_cast<unsigned>(dialog.m_ofn.Flags), 0});
}

void DesktopTranscript::FileChosen(const CString& path)
{
    if (TranscriptEntry* entry = Last(TranscriptEntry::Kind::FileDialog)) {
        // The path is added to the settings text, so the printed line ends in " -> " and the file
        // chosen.
        entry->answer = IDOK;
        entry->text += CString(" -> ") + path;
    }
}

void DesktopTranscript::FileCancelled()
{
    if (TranscriptEntry* entry = Last(TranscriptEntry::Kind::FileDialog))
        entry->answer = IDCANCEL;
}

void DesktopTranscript::WizardButtons(unsigned long buttons)
{
    // The raw bits are kept in style beside the words, so flags the text does not name can still
    // be read from the entry.
    Record(
        {TranscriptEntry::Kind::WizardButtons, CString(WizardButtonsText(buttons)), static_cast<unsigned>(buttons), 0});
}

void DesktopTranscript::PageShown(unsigned dialogId) { Record({TranscriptEntry::Kind::PageShown, {}, dialogId, 0}); }

void DesktopTranscript::Preview(const CString& statement)
{
    // Assigning replaces the whole text, so a recycled one needs no clearing here. The limit is
    // applied only afterwards, since letting entries go moves the ones that stay and would leave
    // the reference from Add stale.
    Add(TranscriptEntry::Kind::Preview) = statement;
    KeepWithinLimit();
}

void DesktopTranscript::WaitCursor(bool on)
{
    Record({on ? TranscriptEntry::Kind::WaitCursorBegin : TranscriptEntry::Kind::WaitCursorEnd, {}, 0, 0});
}

TranscriptEntry* DesktopTranscript::Last(TranscriptEntry::Kind kind)
{
    // Searches from the back to find the newest entry. The pointer is into m_entries and holds
    // only until an entry is added or dropped.
    const auto found = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                    [kind](const TranscriptEntry& entry) { return entry.kind == kind; });
    return found == m_entries.rend() ? nullptr : &*found;
}

std::vector<TranscriptEntry> DesktopTranscript::EntriesOf(TranscriptEntry::Kind kind) const
{
    // These are copies: an outcome filled in later does not show in a list taken earlier.
    std::vector<TranscriptEntry> entries;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(entries),
                 [kind](const TranscriptEntry& entry) { return entry.kind == kind; });
    return entries;
}

// Goes through LetGo, so the texts' storage is kept for reuse; the limit stays as set.
void DesktopTranscript::Clear() { LetGo(m_entries.end()); }

CString& DesktopTranscript::Add(TranscriptEntry::Kind kind)
{
    TranscriptEntry& entry = m_entries.emplace_back(TranscriptEntry{kind, {}, 0, 0});
    if (!m_spareTexts.empty()) {
        entry.text = std::move(m_spareTexts.back());
        m_spareTexts.pop_back();
        // Subtracts the capacity that LetGo counted when it put this text aside, so m_spareBytes
        // stays the total of the pool.
        m_spareBytes -= entry.text.str().capacity();
    }
    return entry.text;
}

void DesktopTranscript::Record(TranscriptEntry entry)
{
    m_entries.push_back(std::move(entry));
    KeepWithinLimit();
}

// With a limit of 100, the 101st entry drops 101 - 75 = 26 entries and leaves 75, so nothing more
// is dropped until the list has grown past 100 again.
void DesktopTranscript::KeepWithinLimit()
{
    // The oldest quarter goes at once, so that dropping stays cheap per entry.
    if (m_limit != 0 && m_entries.size() > m_limit)
        LetGo(m_entries.begin() + static_cast<std::ptrdiff_t>(m_entries.size() - m_limit * 3 / 4));
}

void DesktopTranscript::LetGo(std::vector<TranscriptEntry>::iterator last)
{
    for (auto entry = m_entries.begin(); entry != last; ++entry) {
        // A short text lives inside its entry: nothing to keep.
        const std::size_t bytes = entry->text.str().capacity();
        if (bytes <= std::string().capacity())
            continue;
        // Reaching the bound ends only the saving of storage; the erase below still removes every
        // entry before last and frees the texts not put aside.
        if (m_spareBytes + bytes > kMostSpareBytes)
            break;
        m_spareBytes += bytes;
        m_spareTexts.push_back(std::move(entry->text));
    }
    m_entries.erase(m_entries.begin(), last);
}

std::string DesktopTranscript::LineOf(const TranscriptEntry& entry)
{
    switch (entry.kind) {
    case TranscriptEntry::Kind::Message:
        return "message (style " + std::to_string(entry.style) + ", answer " + std::to_string(entry.answer) +
               "): " + entry.text.str();
    case TranscriptEntry::Kind::FileDialog:
    case TranscriptEntry::Kind::Note:
        return entry.text.str();
    case TranscriptEntry::Kind::WizardButtons:
        return "wizard buttons: " + entry.text.str();
    // For a page, style holds the dialog id: 130 prints as "page 130 shown".
    case TranscriptEntry::Kind::PageShown:
        return "page " + std::to_string(entry.style) + " shown";
    case TranscriptEntry::Kind::Preview:
        return "preview: " + entry.text.str();
    case TranscriptEntry::Kind::WaitCursorBegin:
        return "wait cursor on";
    case TranscriptEntry::Kind::WaitCursorEnd:
        return "wait cursor off";
    }
    return "?";
}

std::string DesktopTranscript::Text() const
{
    std::string text;
    for (const TranscriptEntry& entry : m_entries)
        text += LineOf(entry) + '\n';
    return text;
}
