#pragma once

#include <cstdint>

// Every language-dependent text of the updater, in Danish and English (UTF-8).
namespace zelmark {

enum Language : std::uint8_t {
    LangDanish = 1,
    LangEnglish = 2,
    LangGerman = 3,  // no texts: showing a text in German leaves the control unchanged
};

enum TextId : int {
    TxtTitle,
    TxtTitleFound,
    TxtStatusLooking,
    TxtStatusFound,
    TxtSequence,
    TxtExplanation,
    TxtNewSoftware,
    TxtSent,
    TxtSerialNumber,
    TxtIntro,
    TxtIntroAgain,
    TxtStep1,
    TxtStep2,
    TxtStep3,
    TxtStep4,
    TxtStep5,
    TxtStep6,
    TxtTurnOn,
    TxtNextStep,
    TxtConnect,
    TxtReadyWarning,
    TxtUpdate,
    TxtTransmitting,
    TxtRemoveCable,
    TxtVerifyVersion,
    TxtFinish,
    TxtWrongFirmware,
    TxtWrongSubmodel,
    TxtWrongModel,
    TxtUnplugFirst,
    // What went wrong and what happens next: the transfer was given up, why a device did not
    // open, and a close that waits for the transfer.
    TxtTransferFailed,
    TxtAccessDenied,
    TxtDeviceBusy,
    TxtSeveralDevices,
    TxtClosesAfterUpdate,  // the window was asked to close during the transfer
    // Windows: the device's USB library, SiUSBXp.dll, is not there, does not load, or lacks a
    // call the program needs. The window opens anyway and says what to install.
    TxtLibraryMissing,
    TxtLibraryUnusable,
    TxtLibraryCallMissing,
    // The first sentences of TxtTransferFailed, without the window's button: zelmark-flash says
    // them with its own way to try again.
    TxtUpdateIncomplete,
    // UPDATE found another Zelmark in the place of the one that was read: nothing was sent to it,
    // and the window shows the new one's values, to be updated with a new press.
    TxtAnotherDevice,
    // The transfer failed because the device's answers could not be matched to the frames sent:
    // nothing says the device took the image, and it keeps its updater.
    TxtRepliesUnclear,
    TextCount
};

// One text in the two languages that have texts, Danish first as everywhere in the program: the
// catalogue's entries, and zelmark-flash's own sentences.
struct Texts {
    const char* danish;
    const char* english;
};

// Whether a language has texts: Danish and English have, German has none.
bool hasTexts(std::uint8_t language);
// The text in the given language, or nullptr when the language has no texts.
const char* textIn(const Texts& texts, std::uint8_t language);
const char* catalogueText(TextId id, std::uint8_t language);
// A catalogue entry in both languages.
const Texts& catalogueEntry(TextId id);

// The maker's web address, which ends both texts of TxtWrongFirmware.
extern const char* const MakerWebAddress;

// The application's title: the taskbar's text, and the caption of the box that reports an error.
// It reads the same in every language.
inline constexpr const char* ApplicationTitle = "TARVIK ZELMARK FLASH UPDATER";

// A language's name in that language ("Dansk", "English", "Deutsch"), as a choice of language
// names it whatever language is shown, so that each reader recognises their own; what a screen
// reader says for the flag buttons. nullptr for a code that is no language.
const char* languageName(std::uint8_t language);

}  // namespace zelmark
