// zelmark-updater: the wizard window on the first Zelmark attached to this computer; with --bench
// the service bench window on every attached Zelmark.
#include <QDir>

#include "benchform.h"
#include "serialports.h"

#include "devicestack.h"
#include "scratchfile.h"
#include "serialusb.h"
#include "singleinstance.h"
#include "tform1.h"
#include "updaterapplication.h"
#include "userpreferences.h"

namespace {

// The service bench window: one per user, beside the wizard's.
int benchWindow() {
    // The bench uses its own single-instance key, so one bench and one wizard can run side by
    // side, but a second bench start returns 0 at once.
    SingleInstance instance(QStringLiteral("zelmark-updater-bench"));
    if (instance.alreadyRunning()) {
        return 0;
    }
    // Static because the capture-less findAttached lambda below names the clock, and a lambda with
    // no captures can only use variables of static storage.
    static zelmark::RealClock clock;
    // findAttached is handed over as a function, so the attached devices are looked up when the
    // core calls it rather than fixed here.
    BenchForm bench({.findAttached = [] { return zelmark::attachedZelmarks(clock); },
                     .clock = &clock,
                     .records = zelmark::RecordFolder(zelmark::defaultRecordsFolder()),
                     .program = "zelmark-updater",
                     .image = zelmark::embeddedImage(),
                     .language = zelmark::preferences::usersLanguage(),
                     .rememberLanguage = zelmark::preferences::rememberLanguage,
                     .standingProblem = std::nullopt});
    // Capturing bench by reference holds because exec below runs, and returns, while bench is
    // still in scope.
    instance.onActivationRequest([&bench] { UpdaterApplication::bringToFront(bench); });
    bench.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    UpdaterApplication application(argc, argv);
    // The flag is read after the application is built, since QApplication::arguments is only
    // filled then; bench mode never builds the wizard's device stack.
    if (QApplication::arguments().contains(QStringLiteral("--bench"))) {
        return benchWindow();
    }
    SingleInstance instance(QStringLiteral("zelmark-updater"));
    if (instance.alreadyRunning()) {
        return 0;  // the window that runs already has come to the front
    }
    zelmark::RealClock clock;
    zelmark::SerialUsb usb;
    zelmark::DeviceStack stack(usb, clock,
                               {.chosen = std::nullopt,
                                .trace = nullptr,
                                .records = zelmark::RecordFolder(zelmark::defaultRecordsFolder()),
                                .program = "zelmark-updater"});
    // The core gets its recorder, starting language and scratch path before show, so the first
    // showEvent renders an already configured core.
    TForm1 Form1(stack.usb(), clock);
    Form1.core().setRecorder(stack.recorder());
    Form1.core().startIn(zelmark::preferences::usersLanguage(),
                         zelmark::preferences::rememberLanguage);
    Form1.core().setScratchFilePath(scratchFilePath(QDir::currentPath()).toStdString());
    instance.onActivationRequest([&Form1] { UpdaterApplication::bringToFront(Form1); });
    Form1.show();
    return application.exec();
}
