// zelmark-updater-demo: the updater's window on the built-in virtual Zelmark, in real time, with
// the virtual device's panel beside it.
#include <QDir>

#include "devicestack.h"
#include "scratchfile.h"
#include "singleinstance.h"
#include "tform1.h"
#include "updaterapplication.h"
#include "userpreferences.h"
#include "virtualdevicepanel.h"
#include "virtualzelmark.h"

int main(int argc, char** argv) {
    UpdaterApplication application(argc, argv);
    SingleInstance instance(QStringLiteral("zelmark-updater-demo"));
    if (instance.alreadyRunning()) {
        return 0;  // the demo that runs already has come to the front
    }
    zelmark::RealClock clock;
    zelmark::VirtualZelmark device(clock);
    device.unplug();  // the user plugs the cable in from the panel, as in step 2

    // The virtual device's records are kept apart from the real ones, which they never push out.
    zelmark::DeviceStack stack(device, clock,
                               {.chosen = std::nullopt,
                                .trace = nullptr,
                                .records = zelmark::RecordFolder(
                                    zelmark::virtualRecordsFolder(zelmark::defaultRecordsFolder())),
                                .program = "zelmark-updater-demo"});
    TForm1 Form1(stack.usb(), clock);
    Form1.core().setRecorder(stack.recorder());
    Form1.core().startIn(zelmark::preferences::usersLanguage(),
                         zelmark::preferences::rememberLanguage);
    Form1.setCaptionSuffix(QString::fromLatin1(DemoCaptionSuffix));
    Form1.core().setScratchFilePath(scratchFilePath(QDir::currentPath()).toStdString());
    instance.onActivationRequest([&Form1] { UpdaterApplication::bringToFront(Form1); });
    Form1.show();

    VirtualDevicePanel panel(device, &Form1);
    panel.move(Form1.frameGeometry().topRight() + QPoint(12, 0));
    panel.show();
    return application.exec();
}
