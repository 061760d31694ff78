/*
 * Picks a command's options out of its words by index: each reader scans m_words and records what
 * it took in m_used, so a word serves one reader and the order of calls matters. Options with
 * values have to be read before Word, which would otherwise take such a value as a plain word. A
 * mistake doesn't stop the reading; the first one is kept as text for the caller to ask for
 * afterwards. TakeOptionValue applies the same value rule to a bare word list, without that
 * bookkeeping.
 */
#include "console/arguments.h"

namespace {

// A word that reads as an option is never taken as another option's value:
// "--member --dry-run" would otherwise turn a dry run into a real one.
bool LooksLikeOption(const std::string& word) { return word.rfind("--", 0) == 0; }

} // namespace

void CommandArguments::Refuse(const std::string& problem)
{
    // The first problem is the one the person meets first on the line.
    if (m_problem.empty())
        m_problem = problem;
}

bool CommandArguments::Flag(const std::string& name)
{
    // The scan goes on after a match, so that a flag given twice leaves no second copy for Unread
    // to report.
    bool found = false;
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (!m_used.count(i) && m_words[i] == "--" + name) {
            m_used.insert(i);
            found = true;
        }
    }
    return found;
}

std::vector<std::string> CommandArguments::Values(const std::string& name)
{
    std::vector<std::string> values;
    const std::string option = "--" + name;
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (m_used.count(i))
            continue;
        if (m_words[i] == option) {
            m_used.insert(i);
            const size_t next = i + 1;
            if (next >= m_words.size() || m_used.count(next) || LooksLikeOption(m_words[next])) {
                Refuse("The option " + option + " needs a value after it; for a value that starts with --, write " +
                       option + "=VALUE.");
                continue;
            }
            m_used.insert(next);
            values.push_back(m_words[next]);
            // The loop's own increment then steps past the value.
            i = next;
        } else if (m_words[i].rfind(option + "=", 0) == 0) {
            // "--name=" yields an empty value, not a missing one.
            m_used.insert(i);
            values.push_back(m_words[i].substr(option.size() + 1));
        }
    }
    return values;
}

std::optional<std::string> CommandArguments::Value(const std::string& name)
{
    std::vector<std::string> values = Values(name);
    if (values.empty())
        return std::nullopt;
    if (values.size() > 1)
        Refuse("The option --" + name + " was given more than once.");
    // After a repeat the last value still comes back; the caller learns of it from Problem.
    return values.back();
}

std::string CommandArguments::Unread() const
{
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (!m_used.count(i))
            return m_words[i];
    }
    return {};
}

std::optional<std::string> TakeOptionValue(const std::vector<std::string>& words, size_t& index,
                                           const std::string& name, std::string& problem)
{
    const std::string option = "--" + name;
    if (words[index].rfind(option + "=", 0) == 0)
        return words[index].substr(option.size() + 1);
    if (words[index] != option)
        return std::nullopt;
    if (index + 1 >= words.size() || LooksLikeOption(words[index + 1])) {
        problem = "The option " + option + " needs a value after it; for a value that starts with --, write " + option +
                  "=VALUE.";
        return std::nullopt;
    }
    // The index ends on the value, so a caller's usual increment reaches the next word.
    return words[++index];
}

std::optional<std::string> CommandArguments::Word()
{
    for (size_t i = 0; i < m_words.size(); ++i) {
        if (!m_used.count(i) && m_words[i].rfind("--", 0) != 0) {
            m_used.insert(i);
            return m_words[i];
        }
    }
    return std::nullopt;
}
