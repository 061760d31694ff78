/*
 * Keeps two stores with different lives: sent actions go through Record into a vector that
 * KeepWithinBound trims, while Text entries take a slot per key outside the bound. m_sentBytes has
 * to stay the sum of SizeOf over m_sent, so whatever changes the vector adjusts both. PreviewOf
 * moves m_lastPreview to the key asked for; LastPreview only reads it.
 */
#include "lumsql/lumjournal.h"

void LumJournal::Record(LumJournalEntry entry)
{
    if (entry.kind == LumJournalEntry::Kind::Text) {
        LumJournalEntry& preview = PreviewOf(entry.key);
        preview = std::move(entry);
        return;
    }
    // Measured before the move, which may leave the strings of entry empty.
    m_sentBytes += SizeOf(entry);
    m_sent.push_back(std::move(entry));
    KeepWithinBound();
}

LumJournalEntry& LumJournal::PreviewOf(const CString& key)
{
    // A person types into one field at a time: the key is mostly the last one.
    if (m_lastPreview && m_lastPreview->key == key)
        return *m_lastPreview;
    auto found = m_previews.find(key.str());
    if (found == m_previews.end()) {
        LumJournalEntry entry;
        entry.kind = LumJournalEntry::Kind::Text;
        entry.key = key;
        found = m_previews.emplace(key.str(), std::move(entry)).first;
    }
    m_lastPreview = &found->second;
    return found->second;
}

const LumJournalEntry* LumJournal::LastPreview(const std::string& key) const
{
    if (key.empty())
        return m_lastPreview;
    const auto found = m_previews.find(key);
    return found == m_previews.end() ? nullptr : &found->second;
}

void LumJournal::Clear()
{
    m_sent.clear();
    m_sentBytes = 0;
    m_forgotten = 0;
    m_previews.clear();
    // The entry this pointed to went with the map.
    m_lastPreview = nullptr;
}

std::size_t LumJournal::SizeOf(const LumJournalEntry& entry)
{
    std::size_t bytes = sizeof entry + entry.key.str().size() + entry.text.str().size() + entry.error.str().size();
    for (const DruString& parameter : entry.parameters)
        bytes += sizeof parameter + parameter.str().size();
    return bytes;
}

void LumJournal::KeepWithinBound()
{
    if (m_sent.size() <= kMostEntries && m_sentBytes <= kMostBytes)
        return;
    // A quarter at a time, so that letting go costs little per action.
    std::size_t drop = 0;
    std::size_t bytes = m_sentBytes;
    // With 10001 small entries drop stops at 2501, leaving 7500. When a newest entry of over 12
    // MiB breaks the byte bound, it is let go as well.
    while (drop < m_sent.size() && (m_sent.size() - drop > kMostEntries * 3 / 4 || bytes > kMostBytes * 3 / 4)) {
        bytes -= SizeOf(m_sent[drop]);
        ++drop;
    }
    m_sent.erase(m_sent.begin(), m_sent.begin() + static_cast<std::ptrdiff_t>(drop));
    m_sentBytes = bytes;
    m_forgotten += drop;
}
