/*
 * Fills numbered place-holders, and measures, pads and cuts UTF-8 text by characters. A character
 * is counted at its ASCII or lead byte, never at a continuation byte.
 */
#include "message.h"

#include <cstdio>

namespace zelmark {

std::string hexNumber(unsigned value, int digits) {
    char buffer[16];
    // With digits 4, "0x%0*X" turns 0x7A00 into "0x7A00". Output longer than the 16-byte buffer is
    // cut short by snprintf.
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

Message Message::arg(std::string_view value) const {
    // The lowest place-holder number that the text still holds.
    char lowest = 0;
    // Only single digits 1 to 9 count, so "%10" is read as %1 followed by 0.
    for (std::size_t i = 0; i + 1 < text_.size(); ++i) {
        const char digit = text_[i + 1];
        if (text_[i] == '%' && digit >= '1' && digit <= '9' && (lowest == 0 || digit < lowest)) {
            lowest = digit;
        }
    }
    if (lowest == 0) {
        // When no place-holder is left, the value is dropped and the text comes back unchanged.
        return *this;
    }
    std::string filled;
    filled.reserve(text_.size() + value.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // Every occurrence of the lowest number is replaced: "%1 of %2" with "3" gives "3 of %2".
        if (text_[i] == '%' && i + 1 < text_.size() && text_[i + 1] == lowest) {
            filled += value;
            ++i;
        } else {
            filled += text_[i];
        }
    }
    return Message(std::move(filled));
}

std::string Message::padLeft(std::string text, std::size_t width) {
    const std::size_t length = characters(text);
    return length < width ? std::string(width - length, ' ') + text : text;
}

std::size_t characters(std::string_view utf8) {
    std::size_t count = 0;
    for (const char byte : utf8) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::string padRight(std::string text, std::size_t width) {
    const std::size_t length = characters(text);
    if (length < width) {
        text.append(width - length, ' ');
    }
    return text;
}

std::string firstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t end = 0;
    std::size_t seen = 0;
    while (end < utf8.size()) {
        // The loop stops at the lead byte of character count+1, so the last character kept keeps
        // all its continuation bytes. A count of 0 gives an empty string.
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80) {
            if (seen == count) {
                break;
            }
            ++seen;
        }
        ++end;
    }
    return std::string(utf8.substr(0, end));
}

std::string capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

}  // namespace zelmark
