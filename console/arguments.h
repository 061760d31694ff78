#pragma once
// The options of one console command: "--name value", "--name=value",
// repeated options and plain flags. Whatever is left unread is an error.

#include <optional>
#include <set>
#include <string>
#include <vector>

class CommandArguments {
public:
    explicit CommandArguments(std::vector<std::string> words) : m_words(std::move(words)) {}

    bool Flag(const std::string& name);
    std::optional<std::string> Value(const std::string& name);
    std::vector<std::string> Values(const std::string& name);

    // Takes the first word that is no option and no option's value yet.
    std::optional<std::string> Word();

    // A text naming the first word no option took, or empty when all were read.
    std::string Unread() const;
    // A problem found while reading (an option without its value).
    const std::string& Problem() const { return m_problem; }

private:
    std::vector<std::string> m_words;
    std::set<size_t> m_used;
    std::string m_problem;
};
