/*
 * Chooses the scratch file's path: the bare name, which resolves against the working directory,
 * when that directory is writable; otherwise the same name inside the user's runtime directory or,
 * lacking one, the temp folder.
 */
#include "scratchfile.h"

#include <unistd.h>
#include <QDir>
#include <QStandardPaths>

#include "windowcore.h"

QString scratchFilePath(const QString& currentDirectory) {
    const QString name = QString::fromLatin1(zelmark::ScratchFileName);
    if (::access(QFile::encodeName(currentDirectory).constData(), W_OK) == 0) {
        return name;
    }
    QString fallback = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (fallback.isEmpty()) {
        fallback = QDir::tempPath();
    }
    return QDir(fallback).filePath(name);
}
