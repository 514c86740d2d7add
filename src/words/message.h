#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

// A sentence of the tool with its place-holders %1, %2, ... filled in one at a time, each arg()
// filling the lowest-numbered place-holder left. Texts are UTF-8; widths count characters, not
// bytes, so that Danish letters line up with the others.
namespace zelmark {

class Message {
public:
    Message() = default;
    explicit Message(std::string text) : text_(std::move(text)) {}

    Message arg(std::string_view value) const;
    Message arg(std::string_view first, std::string_view second) const {
        return arg(first).arg(second);
    }
    // A number, right-aligned in width characters.
    template <std::integral Number>
    Message arg(Number value, std::size_t width = 0) const {
        return arg(std::string_view(padLeft(std::to_string(value), width)));
    }

    const std::string& str() const { return text_; }
    operator const std::string&() const { return text_; }

    static std::string padLeft(std::string text, std::size_t width);

private:
    std::string text_;
};

// A number in hexadecimal with at least the given digits: 0x0A, 0x7A00.
std::string hexNumber(unsigned value, int digits);
// The number of characters of a UTF-8 text.
std::size_t characters(std::string_view utf8);
// The text with blanks after it up to width characters.
std::string padRight(std::string text, std::size_t width);
// The first count characters of a UTF-8 text.
std::string firstCharacters(std::string_view utf8, std::size_t count);
// The text with its first letter a capital, as a sentence begins (a letter of ASCII).
std::string capitalized(std::string text);

}  // namespace zelmark
