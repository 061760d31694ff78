#pragma once
// What a desktop showed, in order: messages with their style and answer,
// file dialogs with their settings and outcome, wizard buttons, pages
// shown, statement previews, the wait cursor, the actions taken and a
// host's notes. Every desktop records into one of these, so a run reads
// the same whichever desktop showed it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/cstring.h"

class CFileDialog;
struct UserAction;

struct TranscriptEntry {
    enum class Kind { Message, FileDialog, WizardButtons, PageShown, Preview, WaitCursorBegin, WaitCursorEnd, Note };
    Kind kind;
    CString text;       // message text, file dialog settings, preview, note
    unsigned style = 0; // message style, wizard buttons, page dialog id
    int answer = 0;     // the answer given, or the file dialog's result
};

class DesktopTranscript {
public:
    void Record(TranscriptEntry entry);
    void Note(const CString& text) { Record({TranscriptEntry::Kind::Note, text}); }
    void Action(const UserAction& action);

    // A message box as it opens; Answered fills in the answer given.
    void Message(const CString& text, unsigned style);
    void Answered(int answer);
    // A file dialog as it opens; its outcome comes with FileChosen or FileCancelled.
    void FileDialog(const CFileDialog& dialog);
    void FileChosen(const CString& path);
    void FileCancelled();
    void WizardButtons(unsigned long buttons);
    void PageShown(unsigned dialogId);
    void Preview(const CString& statement);
    void WaitCursor(bool on);

    const std::vector<TranscriptEntry>& Entries() const { return m_entries; }
    std::vector<TranscriptEntry> EntriesOf(TranscriptEntry::Kind kind) const;
    void Clear();
    // A desktop a person uses for hours keeps only the latest entries (each
    // keystroke on a page records a preview); zero, the default, keeps all,
    // as a scenario run needs.
    void KeepAtMost(std::size_t entries) { m_limit = entries; }
    // One line per entry, the same text on every desktop.
    std::string Text() const;
    static std::string LineOf(const TranscriptEntry& entry);

private:
    // The last entry of kind, for its outcome to be filled in; null when none.
    TranscriptEntry* Last(TranscriptEntry::Kind kind);
    // Adds an entry of kind and gives its text to be written, in the storage
    // of an entry let go earlier when there is one; KeepWithinLimit follows
    // once it is written.
    CString& Add(TranscriptEntry::Kind kind);
    void KeepWithinLimit();
    // Drops the entries before last, keeping their texts' storage for new
    // entries within a bound: a desktop that keeps only its latest entries
    // then records a keystroke without touching the heap.
    void LetGo(std::vector<TranscriptEntry>::iterator last);

    static constexpr std::size_t kMostSpareBytes = 4u << 20;

    std::vector<TranscriptEntry> m_entries;
    std::size_t m_limit = 0;
    std::vector<CString> m_spareTexts;
    std::size_t m_spareBytes = 0;
};

// The wizard buttons as a person reads them: "Back Next", or "none".
std::string WizardButtonsText(unsigned long buttons);
