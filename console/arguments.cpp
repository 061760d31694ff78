#include "console/arguments.h"

bool CommandArguments::Flag(const std::string& name)
{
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
            if (i + 1 >= m_words.size()) {
                m_problem = "The option " + option + " needs a value.";
                break;
            }
            m_used.insert(++i);
            values.push_back(m_words[i]);
        } else if (m_words[i].rfind(option + "=", 0) == 0) {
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
        m_problem = "The option --" + name + " was given more than once.";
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
