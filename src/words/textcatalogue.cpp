/*
 * Holds every catalogue text in Danish and English in one constant array indexed by TextId, and
 * answers lookups by id and language. catalogueText checks the id and the language and gives null
 * when either is out of range. catalogueEntry gives the whole pair without any check. Shared
 * sentences are spelled once as macros and joined into longer entries by string-literal
 * concatenation at compile time.
 */
#include "textcatalogue.h"

namespace zelmark {

// Written into the texts that end with it, so it is spelled here once.
#define ZELMARK_MAKER_WEB_ADDRESS "www.tarvik.dk"
// The same macro feeds this constant and the catalogue entries, so the address shown alone can
// never differ from the one inside the texts.
const char* const MakerWebAddress = ZELMARK_MAKER_WEB_ADDRESS;

namespace {

// The first sentences of TxtTransferFailed, which TxtUpdateIncomplete says alone.
#define UPDATE_INCOMPLETE_DA                                                                     \
    "Opdateringen blev ikke gennemført. Zelmark beholder sit opdateringsprogram, så intet er " \
    "tabt."
// Each of these macros is joined to the literal after it in TxtTransferFailed and stands alone in
// TxtUpdateIncomplete, so both entries open with the same sentences.
#define UPDATE_INCOMPLETE_EN \
    "The update did not complete. Zelmark keeps its updater, so nothing is lost."

// Entries are positional. Each brace pair is {danish, english} in the order the Texts fields are
// declared, which the designated initializers elsewhere must follow too, and the n-th pair answers
// TextId n. The order here must therefore follow the TextId enumerators exactly. The comments
// naming each entry are not checked by the compiler, so a new text must go in at the same place as
// its enumerator. No entry holds a place-holder, so every catalogue text is shown as it stands.
constexpr Texts Catalogue[TextCount] = {
    /* TxtTitle */ {"TARVIK ZELMARK OPDATER", "TARVIK ZELMARK UPDATER"},
    /* TxtTitleFound */ {"TARVIK ZELMARK OPDATER (fundet)", "TARVIK ZELMARK UPDATER (found)"},
    /* TxtStatusLooking */ {"leder...", "looking..."},
    /* TxtStatusFound */ {"fundet", "found"},
    /* TxtSequence */ {"Rækkefølge", "Sequence"},
    /* TxtExplanation */ {"Forklaring", "Explanation"},
    /* TxtNewSoftware */ {"Nyt Software", "New Software"},
    /* TxtSent */ {"Sendt:", "Sent:"},
    /* TxtSerialNumber */ {"Serienummer:", "Serial number:"},
    /* TxtIntro: two blanks before "Start" in Danish, as the device's owners have always seen */
    {"Det er simpelt at opdatere din Tarvik Zelmark. Du skal blot følge 6 simple step. Det er "
     "vigtigt at du følge alle steps i den nævnte rækkefølge. Begynd med at trykke på  Start "
     "knappen.",
     "It is simple to upgrade your Tarvik Zelmark. You just need to follow 6 simple steps. It is "
     "important you follow the steps in the right order. Start by pressing the Start button."},
    /* TxtIntroAgain */
    {"Det er simpelt at opdatere din Tarvik Zelmark. Du skal blot følge 6 simple steps. Det er "
     "vigtigt at du følge alle steps i den nævnte rækkefølge. Begynd med at trykke på Start "
     "knappen.",
     "It is simple to upgrade your Tarvik Zelmark. You just need to follow 6 simple steps. It is "
     "important you follow the steps in the right order. Start by pressing the Start button."},
    /* TxtStep1 */ {"Step 1: tænd Zelmark", "Step 1: turn Zelmark on"},
    /* TxtStep2 */
    {"Step 2: tilslut USB kabel mellem PC og Zelmark",
     "Step 2: connect USB cable from PC to Zelmark"},
    /* TxtStep3 */ {"Step 3: tryk OPDATER", "Step 3: press UPDATE"},
    /* TxtStep4 */
    {"Step 4: vent til Zelmark lyser grønt (48 sekunder)",
     "Step 4: wait for the green light (48 seconds)"},
    /* TxtStep5 */
    {"Step 5: fjern USB kablet mellem PC og Zelmark", "Step 5: disconnect the USB cable again"},
    /* TxtStep6 */ {"Step 6: kontrollér versionsnummeret", "Step 6: verify version number"},
    /* TxtTurnOn */
    {"Tænd for Ferrovane. Dette gøres ved at trykke på MENU knappen.",
     "Turn on Zelmark. This is done by pressing the MENU button."},
    /* TxtNextStep */ {"Næste step", "Next step"},
    /* TxtConnect */
    {"Tilslut USB kablet mellem PC og Ferrovane. Det må du gerne gøre når både PC og Zelmark er "
     "tændt! Så snart kablet er i, læses oplysninger fra Zelmark.",
     "Connect the USB cable between the PC and Zelmark. You can do that even when both PC and "
     "Zelmark are turned on! After that, information will be read from Zelmark."},
    /* TxtReadyWarning */
    {"ADVARSEL... Nu er du klar til at opdatere programmet i Zelmark. Når du trykker på OPDATER er "
     "der ingen vej tilbage. Du kan ikke afbryde eller fortryde undervejs!",
     "WARNING... You are now ready to update the program in Zelmark. When you press UPDATE, there "
     "is no way back. You can not interrupt or regret during the process!"},
    /* TxtUpdate */ {"OPDATER", "UPDATE"},
    /* TxtTransmitting */
    {"Det nye program sendes nu til Zelmark hvor det checkes og programmeres.",
     "The new program is transmitted to Zelmark where it is checked and programmed."},
    /* TxtRemoveCable */
    {"Fjern USB kablet fra Zelmark igen. Zelmark vil slukke når kablet fjernes.",
     "Remove the USB cable from Zelmark again. Zelmark will turn off when the cable is removed."},
    /* TxtVerifyVersion */
    {"Når Zelmark genstarter kan du kontrollere versionsnummeret på opstartsbilledet. Tryk på "
     "FÆRDIG for at afslutte. God fornøjelse!",
     "When Zelmark is restarted you can check the version number on the start-up screen. Press "
     "FINISH to exit the program. Thank You for choosing TARVIK."},
    /* TxtFinish */ {"FÆRDIG", "FINISH"},
    /* TxtWrongFirmware */
    {"Forkert version af Firmware! Du bliver nødt til at opdatere Flash Opdate programmet i "
     "Dravelinen. Dette er et separat program som hentes på " ZELMARK_MAKER_WEB_ADDRESS,
     "Wrong version of Firmware! You need to update the Flash Update program in the Dravelin. You "
     "can download it from our homepage " ZELMARK_MAKER_WEB_ADDRESS},
    /* TxtWrongSubmodel */
    {"Forkert Dravelin variant. Du skal være sikker på at du ikke prøver at opdatere f.eks. en A "
     "model med programmet til en C model!",
     "Wrong Dravelin submodel. You need to be sure you are not trying to update a A model with the "
     "program for a C model."},
    /* TxtWrongModel */
    {"Forkert Dravelin. Du skal være sikker på at du ikke prøver at opdatere to forskellige "
     "modeller!",
     "Wrong Dravelin. You need to be sure you are not trying to update a different model!"},
    /* TxtUnplugFirst */
    {"Du skal nu fjerne USB kablet mellem Zelmark og PC. Det er vigtigt at du følger den rigtige "
     "rækkefølge!",
     "Now you have to remove the USB cable between Zelmark and PC. It is important you follow the "
     "steps in the right order!"},
    /* TxtTransferFailed */
    {UPDATE_INCOMPLETE_DA
     " Tag USB kablet ud af Zelmark, sæt det i igen og tryk på OPDATER for at prøve igen.",
     UPDATE_INCOMPLETE_EN
     " Unplug the USB cable from Zelmark, connect it again and press UPDATE to try again."},
    /* TxtAccessDenied */
    {"Zelmark er fundet, men du har ikke adgang til dens USB port. Installer programmets udev "
     "regel (60-zelmark.rules), eller meld dig ind i portens gruppe (normalt dialout) og log ind "
     "igen. Tag derefter USB kablet ud og sæt det i igen.",
     "Zelmark was found, but you may not open its USB port. Install the program's udev rule "
     "(60-zelmark.rules), or join the port's group (usually dialout) and log in again. Then unplug "
     "the USB cable and connect it again."},
    /* TxtDeviceBusy */
    {"Zelmarks USB port bruges af et andet program. Luk det program (f.eks. et terminal- eller "
     "modemprogram), tag derefter USB kablet ud og sæt det i igen.",
     "Zelmark's USB port is in use by another program. Close that program (a terminal or modem "
     "program, for example), then unplug the USB cable and connect it again."},
    /* TxtSeveralDevices */
    {"Der er tilsluttet mere end én Zelmark. Tilslut kun den du vil opdatere, tag derefter dens "
     "USB kabel ud og sæt det i igen.",
     "More than one Zelmark is connected. Connect only the one you want to update, then unplug its "
     "USB cable and connect it again."},
    /* TxtClosesAfterUpdate */
    {"Opdateringen kører videre og kan ikke afbrydes. Vinduet lukkes, når opdateringen er færdig.",
     "The update goes on and cannot be interrupted. The window closes when the update has "
     "finished."},
    /* TxtLibraryMissing */
    {"Zelmarks USB bibliotek, SiUSBXp.dll, er hverken fundet i programmets mappe eller i Windows' "
     "systemmappe (System32), de eneste steder programmet henter det fra, så Zelmark kan ikke "
     "findes. Installer Zelmarks USB driver, eller læg SiUSBXp.dll i programmets mappe, og start "
     "programmet igen.",
     "Zelmark's USB library, SiUSBXp.dll, was found neither in this program's folder nor in "
     "Windows' system folder (System32), the only places the program loads it from, so Zelmark "
     "cannot be found. Install Zelmark's USB driver, or put SiUSBXp.dll in this program's folder, "
     "then start the program again."},
    /* TxtLibraryUnusable */
    {"SiUSBXp.dll er fundet, men kan ikke indlæses (det kan være en 32-bit udgave eller en "
     "beskadiget fil). Installer Zelmarks USB driver igen, eller læg 64-bit udgaven af "
     "SiUSBXp.dll i programmets mappe, og start programmet igen.",
     "SiUSBXp.dll was found but cannot be loaded (it may be a 32-bit version or a damaged file). "
     "Install Zelmark's USB driver again, or put the 64-bit SiUSBXp.dll in this program's folder, "
     "then start the program again."},
    /* TxtLibraryCallMissing */
    {"SiUSBXp.dll mangler en funktion som programmet bruger (den er for gammel eller ikke den "
     "rigtige). Installer den nyeste USB driver til Zelmark, eller læg den rigtige SiUSBXp.dll i "
     "programmets mappe, og start programmet igen.",
     "SiUSBXp.dll lacks a call this program needs (it is too old or not the right one). Install "
     "Zelmark's latest USB driver, or put the right SiUSBXp.dll in this program's folder, then "
     "start the program again."},
    /* TxtUpdateIncomplete */ {UPDATE_INCOMPLETE_DA, UPDATE_INCOMPLETE_EN},
    /* TxtAnotherDevice */
    {"En anden Zelmark er tilsluttet i stedet for den, der blev læst, og intet er sendt til den. "
     "Dens oplysninger vises ovenfor. Tryk på OPDATER igen for at opdatere denne.",
     "Another Zelmark is connected in place of the one that was read, and nothing was sent to it. "
     "Its information is shown above. Press UPDATE again to update this one."},
    /* TxtRepliesUnclear */
    {"Opdateringen blev ikke gennemført: Zelmarks svar kunne ikke knyttes til de blokke, der blev "
     "sendt. Zelmark beholder sit opdateringsprogram, så intet er tabt. Tag USB kablet ud af "
     "Zelmark, sæt det i igen og tryk på OPDATER for at prøve igen.",
     "The update did not complete: Zelmark's answers could not be matched to the blocks sent. "
     "Zelmark keeps its updater, so nothing is lost. Unplug the USB cable from Zelmark, connect it "
     "again and press UPDATE to try again."},
};

// Catches only a wrong count. Two entries swapped, or one added while another is removed, still
// compile.
static_assert(sizeof(Catalogue) / sizeof(Catalogue[0]) == TextCount);

}  // namespace

bool hasTexts(std::uint8_t language) {
    // Only these two languages have texts. A language known elsewhere but without texts, such as
    // German, makes textIn give null.
    return language == LangDanish || language == LangEnglish;
}

// Works on any Texts pair, whether a catalogue entry or a constant like the bench words, and
// returns one of the pair's two stored pointers. For pairs built from string literals these point
// at static storage, so the result stays valid for the whole run.
const char* textIn(const Texts& texts, std::uint8_t language) {
    if (!hasTexts(language)) {
        return nullptr;
    }
    return language == LangDanish ? texts.danish : texts.english;
}

const char* catalogueText(TextId id, std::uint8_t language) {
    // The lower bound guards against a negative TextId. Null comes back for a bad id and for a
    // language without texts alike, so the caller cannot tell the two apart.
    if (id < 0 || id >= TextCount) {
        return nullptr;
    }
    return textIn(Catalogue[id], language);
}

const Texts& catalogueEntry(TextId id) {
    // No range check here: id must lie within 0 to TextCount-1, which catalogueText checks and
    // this does not.
    return Catalogue[id];
}

const char* languageName(std::uint8_t language) {
    // Names each language in that language, German too, although German has no texts. Any other
    // value gives null.
    switch (language) {
        case LangDanish:
            return "Dansk";
        case LangEnglish:
            return "English";
        case LangGerman:
            return "Deutsch";
        default:
            return nullptr;
    }
}

}  // namespace zelmark
