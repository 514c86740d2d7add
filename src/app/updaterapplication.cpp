/*
 * Sets up the Qt application for the updater and gives it one path for errors: an exception thrown
 * out of any event handler is caught in notify and passed, like every reportError message, to a
 * replaceable reporter. By default that reporter shows a critical message box over the active
 * window. bringToFront clears the minimised state, then shows, raises and activates a window.
 */
#include "updaterapplication.h"

#include <QMessageBox>
#include <QStyleFactory>
#include <exception>

#include "textcatalogue.h"

namespace {

std::function<void(const QString&)>& errorReporter() {
    // One reporter per process, made on first use; setErrorReporter replaces it, for example so
    // that tests can collect messages without a box.
    static std::function<void(const QString&)> reporter = [](const QString& message) {
        QMessageBox::critical(QApplication::activeWindow(),
                              QString::fromUtf8(zelmark::ApplicationTitle), message);
    };
    return reporter;
}

}  // namespace

UpdaterApplication::UpdaterApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(zelmark::ApplicationTitle));
    setOrganizationName("Tarvik");
    // The window was designed for the classic look: captions set into the group boxes' frames,
    // greyed step labels drawn embossed.
    if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
        setStyle(classic);
    }
}

bool UpdaterApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportError(QString::fromUtf8(error.what()));
    } catch (...) {
        reportError(QStringLiteral("Unknown error"));
    }
    // After a caught exception the event counts as unhandled and the event loop carries on.
    return false;
}

void UpdaterApplication::setErrorReporter(std::function<void(const QString&)> reporter) {
    errorReporter() = std::move(reporter);
}

void UpdaterApplication::reportError(const QString& message) {
    errorReporter()(message);
}

void UpdaterApplication::bringToFront(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}
