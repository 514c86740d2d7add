#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

#include "languagechoice.h"
#include "privatefiles.h"
#include "userpreferences.h"

namespace zelmark::preferences {

namespace {

constexpr const char* LanguageKey = "language";

// The settings file itself, so that zelmark-flash, which makes no Qt application, finds the same
// one as the windows.
QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zelmark-updater/settings.conf");
}

}  // namespace

std::string systemLocale() {
    return localeFromEnvironment([](const char* name) { return std::getenv(name); });
}

std::optional<std::string> rememberedLanguage() {
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return std::nullopt;
    }
    const QVariant value = settings.value(LanguageKey);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;  // not there, or a list or other value that is no code
    }
    return value.toString().toStdString();
}

// The settings are the user's alone, as the update records are: the folder 0700, the file 0600.
// QSettings keeps the rights of the file it replaces, so the file is made so, or narrowed when an
// earlier version left it wider, before QSettings writes it.
void rememberLanguage(std::uint8_t language) {
    if (const char* code = languageCode(language)) {
        const QString file = settingsFile();
        const std::filesystem::path path(QFile::encodeName(file).toStdString());
        if (makePrivateFolder(path.parent_path()) && !makePrivateFile(path)) {
            writeNewFile(path, {});
        }
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(LanguageKey, QString::fromLatin1(code));
    }
}

}  // namespace zelmark::preferences
