#pragma once
// The session's journal: every action sent to the instance (queries and
// statements, with their parameters, rendered text and outcome), in order,
// within a bound, and the latest statement preview of each key. Previews
// are asked for at every keystroke on a page, so only the latest of each
// is kept: the memory a page costs does not grow while a person types.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "dru/drustring.h"

struct LumJournalEntry {
    enum class Kind { Data, Void, Text };
    Kind kind = Kind::Void;
    DruString key;
    std::vector<DruString> parameters;
    DruString text; // the rendered statement or query
    bool ok = false;
    DruString error; // the description raised, when not ok
};

class LumJournal {
public:
    // The bound of the actions kept: the oldest go first, and are counted.
    static constexpr std::size_t kMostEntries = 10000;
    static constexpr std::size_t kMostBytes = 16u << 20;

    LumJournal() = default;
    // It points into its own previews, so it is not copied.
    LumJournal(const LumJournal&) = delete;
    LumJournal& operator=(const LumJournal&) = delete;

    // A preview replaces the earlier preview of its key; any other entry is
    // added to the actions sent.
    void Record(LumJournalEntry entry);
    // The preview entry of key, made latest, for the session to write its
    // outcome into in place: a keystroke reuses the entry's storage.
    LumJournalEntry& PreviewOf(const CString& key);

    // The actions sent, oldest first.
    const std::vector<LumJournalEntry>& Sent() const { return m_sent; }
    // How many earlier actions were let go to keep within the bound.
    std::size_t Forgotten() const { return m_forgotten; }
    // The latest preview of key, or the latest of any key when key is
    // empty; null when there was none since the journal was cleared.
    const LumJournalEntry* LastPreview(const std::string& key = {}) const;

    void Clear();

private:
    static std::size_t SizeOf(const LumJournalEntry& entry);
    void KeepWithinBound();

    std::vector<LumJournalEntry> m_sent;
    std::size_t m_sentBytes = 0;
    std::size_t m_forgotten = 0;
    std::map<std::string, LumJournalEntry> m_previews;
    LumJournalEntry* m_lastPreview = nullptr; // in m_previews, whose entries stay put

};
