#pragma once
// The options of one console command: "--name value", "--name=value",
// repeated options and plain flags. Each word is read once, a value given
// as the next word never starts with "--" ("--name=--value" carries such a
// value), and whatever is left unread is an error.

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
    void Refuse(const std::string& problem);

    std::vector<std::string> m_words;
    std::set<size_t> m_used;
    std::string m_problem;
};

// Reads the option --name at words[index] by the same rule, for the options
// read before the command: its value (index moved past a value given as the
// next word), or nothing when the word is another one or the value is
// missing (then problem says so).
std::optional<std::string> TakeOptionValue(const std::vector<std::string>& words, size_t& index,
                                           const std::string& name, std::string& problem);
