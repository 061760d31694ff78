#pragma once
// A real demo instance in a temporary folder, a session on it that can be
// told to fail chosen keys, a headless desktop and a capture of the traces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/demo_session.h"
#include "toolkit/headless_desktop.h"
#include "tov/tovutility.h"

class RedoLogTest : public ::testing::Test {
protected:
    RedoLogTest() : session(demo), installed(desktop)
    {
        previousSink = ZunSetTraceSink([this](std::string_view text) { traces.emplace_back(text); });
    }
    ~RedoLogTest() override { ZunSetTraceSink(std::move(previousSink)); }

    void TearDown() override { EXPECT_EQ(desktop.PendingAnswers(), 0) << "an answer was queued but never asked for"; }

    // Parameters of the last journal entry of the key and kind.
    std::vector<std::string> ParametersOf(const std::string& key, LumJournalEntry::Kind kind) const
    {
        if (const LumJournalEntry* entry = LastOf(key, kind)) {
            std::vector<std::string> parameters;
            for (const DruString& p : entry->parameters)
                parameters.push_back(p.str());
            return parameters;
        }
        ADD_FAILURE() << "no journal entry for " << key;
        return {};
    }

    // The last action of the key and kind; of the previews only the last one is kept.
    const LumJournalEntry* LastOf(const std::string& key, LumJournalEntry::Kind kind) const
    {
        if (kind == LumJournalEntry::Kind::Text)
            return session.GetLastPreview(key);
        for (auto it = session.GetJournal().rbegin(); it != session.GetJournal().rend(); ++it) {
            if (it->key == key.c_str() && it->kind == kind)
                return &*it;
        }
        return nullptr;
    }

    const LumInstance::LogGroup* FindGroup(long long number)
    {
        groups = demo.instance()->LogGroups();
        for (const auto& group : groups) {
            if (group.number == number)
                return &group;
        }
        return nullptr;
    }

    static std::string Message(unsigned number, const char* facility)
    {
        DruString text;
        text.LoadMessage(number, facility, 0);
        return text.str();
    }

    DemoInstance demo;
    FaultySession session;
    HeadlessDesktop desktop;
    ScopedDesktop installed;
    std::vector<std::string> traces;
    std::vector<LumInstance::LogGroup> groups;

private:
    ZunTraceSink previousSink;
};
