#pragma once
// The --json form of the console's listings: one JSON document on one
// line. Any bytes become a valid string: quotes, backslashes and control
// characters are escaped, and a byte that is not part of a well-formed
// UTF-8 sequence is replaced by U+FFFD (the text shown in a table keeps
// it as a \x escape instead). JSON strings are Unicode; a byte that is not
// has no faithful spelling in them, and an escape such as \u00e9 would
// name another character.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The text as a JSON string, with its quotes.
std::string JsonQuoted(std::string_view text);

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : m_out(out) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(long long value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // A field: the value, or null when there is none.
    // (No overload takes a bool: a literal text would choose it.)
    JsonWriter& Field(std::string_view key, std::string_view text) { return Key(key).String(text); }
    JsonWriter& Field(std::string_view key, long long value) { return Key(key).Number(value); }
    JsonWriter& OptionalField(std::string_view key, const std::string& text)
    {
        return text.empty() ? Key(key).Null() : Key(key).String(text);
    }
    JsonWriter& OptionalField(std::string_view key, std::optional<long long> value)
    {
        return value ? Key(key).Number(*value) : Key(key).Null();
    }

private:
    void BeforeValue();

    std::ostream& m_out;
    std::vector<bool> m_empty; // per open object or array: nothing written in it yet
    bool m_afterKey = false;
};
