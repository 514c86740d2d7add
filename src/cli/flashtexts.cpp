/*
 * Turns a two-language sentence into the Message the tool prints, and holds the --help text. Both
 * say overloads pick the string for the current language and hand it to Message, whose %1, %2
 * placeholders the caller then fills. The first overload takes the tool's own sentences; the
 * second takes an entry of the catalogue shared with the window by its id, so callers use one call
 * shape for either source.
 */
#include "flashtexts.h"

#include "textcatalogue.h"

namespace zelmark::flashtext {

// textIn chooses the English or Danish half by the language byte. When it yields a null pointer,
// the Message is built from an empty string instead, so the Message constructor is never handed
// null.
Message say(const Texts& sentence, std::uint8_t language) {
    const char* text = textIn(sentence, language);
    return Message(text ? text : "");
}

// Same fallback as the overload above, for texts kept in the shared catalogue: a null from
// catalogueText becomes an empty Message, so a caller can still chain arg and str on the result.
Message say(TextId catalogued, std::uint8_t language) {
    const char* text = catalogueText(catalogued, language);
    return Message(text ? text : "");
}

// The whole --help text, one string per language, which runFlash prints as it stands. Adjacent
// string literals join into one, so a line split in the source, such as the one ending in "numbers
// " "N\n", still prints as one line; each printed line ends in its own \n. The listed exit codes
// are values of FlashExitCode in flashtool.h, and the five presets under --simulate are the words
// UnknownPreset lists. A new code or preset therefore needs each of these places changed, in both
// languages.
const Texts Usage{
    .danish =
        "Brug: zelmark-flash [--port STI | --simulate[=FORUDINDSTILLING] | --device N]\n"
        "                    [--trace FIL] [--lang da|en] KOMMANDO [--yes] [--json]\n"
        "\n"
        "Opdaterer programmet i en Tarvik Zelmark omgangstæller over dens USB kabel.\n"
        "\n"
        "Kommandoer:\n"
        "  image     vis det indbyggede programs hoved: model, hovedversion, hovedfirmware,\n"
        "            mål, undermodel, mindste opdaterer\n"
        "  info      spørg enheden: model, serienummer, nuværende version, opdaterer,\n"
        "            undermodel, og vurderingen mod det nye program\n"
        "  update    spørg, tjek, og send det nye program når det passer\n"
        "  list      vis hver tilsluttet Zelmark: dens nummer til --device, dens port, dens USB\n"
        "            serienummer\n"
        "\n"
        "Tilvalg:\n"
        "  --port STI          brug denne serielle port i stedet for at lede efter Zelmark\n"
        "                      (10C4:EA61); kun Linux\n"
        "  --device N          med flere Zelmark tilsluttet, den som zelmark-flash list nummererer "
        "N\n"
        "  --simulate[=FORUDINDSTILLING]\n"
        "                      brug den indbyggede virtuelle Zelmark, i virkelig tid; en af\n"
        "                      fit (standard), other-model, other-submodel, old-updater, corrupt\n"
        "  --trace FIL         skriv hver byte der skrives og læses, med tidsstempel, til FIL\n"
        "  --lang da|en        danske eller engelske tekster (standard engelsk)\n"
        "  --yes               opdater uden at spørge (kræves når standard input ikke er en\n"
        "                      terminal)\n"
        "  --json              ét JSON objekt på standard output, også ved fejl: resultatet eller\n"
        "                      \"error\", og \"exitCode\"\n"
        "  --help              denne tekst\n"
        "  --version           programmets version og det nye programs\n"
        "\n"
        "Slutkoder:\n"
        "  0    gennemført\n"
        "  1    overførslen fejlede (blokken, dens flashadresse og årsagen vises)\n"
        "  2    forkert brug, eller sporingsfilen kan ikke oprettes\n"
        "  3    ingen enhed, den kan ikke åbnes, den svarer ikke eller den forsvandt\n"
        "       (årsagen og hvad der skal gøres vises)\n"
        "  4    enheden afvises (model, undermodel eller opdaterer, med begge værdier)\n"
        "  5    enhedens svar kunne ikke læses\n"
        "  6    kommandoen blev udført, men sporingen kunne ikke skrives helt\n"
        "  130  afbrudt (Ctrl-C, eller bekræftelsen afvist)\n",
    .english =
        "Usage: zelmark-flash [--port PATH | --simulate[=PRESET] | --device N] [--trace FILE]\n"
        "                     [--lang da|en] COMMAND [--yes] [--json]\n"
        "\n"
        "Updates the firmware of a Tarvik Zelmark lap timer over its USB cable.\n"
        "\n"
        "Commands:\n"
        "  image     print the embedded image's header: model, main version, main firmware,\n"
        "            target, submodel, minimum updater\n"
        "  info      query the device: model, serial number, current version, updater version,\n"
        "            submodel, and the verdict against the image\n"
        "  update    query, check, and on a fit send the image\n"
        "  list      name each attached Zelmark: its number for --device, its port, its USB "
        "serial\n"
        "            number\n"
        "\n"
        "Options:\n"
        "  --port PATH         use this serial port instead of looking for the Zelmark "
        "(10C4:EA61);\n"
        "                      Linux only\n"
        "  --device N          with several Zelmarks attached, the one zelmark-flash list numbers "
        "N\n"
        "  --simulate[=PRESET] use the built-in virtual Zelmark, in real time; PRESET is one of\n"
        "                      fit (the default), other-model, other-submodel, old-updater, "
        "corrupt\n"
        "  --trace FILE        write every byte written and read, time-stamped, to FILE\n"
        "  --lang da|en        Danish or English texts (default English)\n"
        "  --yes               update without asking (required when standard input is not a "
        "terminal)\n"
        "  --json              one JSON object on standard output, also on errors: the result or\n"
        "                      \"error\", and \"exitCode\"\n"
        "  --help              this text\n"
        "  --version           the program's version and the image's\n"
        "\n"
        "Exit codes:\n"
        "  0    success\n"
        "  1    the transfer failed (the block, its flash address and the reason are printed)\n"
        "  2    usage error, or the trace file cannot be created\n"
        "  3    no device, it cannot be opened, it does not answer or it went away\n"
        "       (the reason and its fix are printed)\n"
        "  4    the device is refused (model, submodel or updater, with both values)\n"
        "  5    the device's information reply could not be read\n"
        "  6    the command ran, but the trace could not be written in full\n"
        "  130  interrupted (Ctrl-C, or the confirmation declined)\n"};

}  // namespace zelmark::flashtext
