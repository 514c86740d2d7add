// zelmark-updater-demo: the updater's window on the built-in virtual Zelmark, in real time, with
// the virtual device's panel beside it; with --bench the service bench window on a hub of four
// virtual Zelmarks.
#include <QDir>

#include "benchform.h"
#include "flashtexts.h"
#include "presethub.h"

#include "devicestack.h"
#include "scratchfile.h"
#include "singleinstance.h"
#include "tform1.h"
#include "updaterapplication.h"
#include "userpreferences.h"
#include "virtualdevicepanel.h"
#include "virtualzelmark.h"

namespace {

// Four virtual Zelmarks on a hub: two that fit, one of another model, and one whose cable comes
// out at block 40. Each is unplugged and connected again a second after its update, as an owner
// asked to would.
int benchDemo() {
    SingleInstance instance(QStringLiteral("zelmark-updater-demo-bench"));
    if (instance.alreadyRunning()) {
        return 0;
    }
    static const std::vector<std::string> presets = {"fit", "fit", "other-model", "fit"};
    static zelmark::RealClock clock;
    const auto hub =
        std::make_shared<zelmark::PresetHub>(presets, zelmark::PresetHub::Time::Real, 1'000'000);
    hub->device(3).device().faults.unplugAtFrame = 40;
    const auto findAttached = [hub] {
        return hub->attached([](std::size_t added, bool inEnglish) {
            const std::uint8_t language = inEnglish ? std::uint8_t{zelmark::LangEnglish}
                                                    : zelmark::preferences::usersLanguage();
            return zelmark::flashtext::say(zelmark::flashtext::VirtualBenchDevice, language)
                .arg(added)
                .arg(presets[added]);
        });
    };
    BenchForm bench({.findAttached = findAttached,
                     .clock = &clock,
                     .records = zelmark::RecordFolder(
                         zelmark::virtualRecordsFolder(zelmark::defaultRecordsFolder())),
                     .program = "zelmark-updater-demo",
                     .image = zelmark::embeddedImage(),
                     .language = zelmark::preferences::usersLanguage(),
                     .rememberLanguage = zelmark::preferences::rememberLanguage,
                     .standingProblem = std::nullopt});
    instance.onActivationRequest([&bench] { UpdaterApplication::bringToFront(bench); });
    bench.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    UpdaterApplication application(argc, argv);
    if (QApplication::arguments().contains(QStringLiteral("--bench"))) {
        return benchDemo();
    }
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
