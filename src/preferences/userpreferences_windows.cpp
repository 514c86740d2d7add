/*
 * Keeps the flag's language in the current user's registry and reads the user's UI language as a
 * locale name; a failure in any step ends quietly, as an empty name, no code or nothing stored.
 */
#include <windows.h>

#include <string>

#include "languagechoice.h"
#include "userpreferences.h"

namespace zelmark::preferences {

namespace {

constexpr const wchar_t* SettingsKey = L"Software\\Tarvik\\Zelmark Updater";
constexpr const wchar_t* LanguageValue = L"Language";

}  // namespace

std::string systemLocale() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    // A result of 0 is failure, and an empty name comes back.
    if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) {
        return {};
    }
    // Locale names are ASCII.
    std::string text;
    for (const wchar_t* each = name; *each != L'\0'; ++each) {
        text += static_cast<char>(*each);
    }
    return text;
}

std::optional<std::string> rememberedLanguage() {
    // A code is two letters; a longer text, another type or a value that cannot be read is no
    // code, and is ignored.
    wchar_t value[8] = {};
    // The size is in bytes, 16 for eight wide characters; a stored text too long to fit with its
    // terminator makes the call fail and counts as no code.
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey, LanguageValue, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::string text;
    for (const wchar_t* each = value; *each != L'\0'; ++each) {
        // Non-ASCII characters become '?', so the text stays ASCII.
        text += *each < 0x80 ? static_cast<char>(*each) : '?';
    }
    return text;
}

void rememberLanguage(std::uint8_t language) {
    const char* code = languageCode(language);
    if (code == nullptr) {
        return;
    }
    const std::wstring value(code, code + 2);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    // The size counts the terminator, e.g. two letters give (2 + 1) * 2 = 6 bytes; a failed write
    // is ignored.
    RegSetValueExW(key, LanguageValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

}  // namespace zelmark::preferences
