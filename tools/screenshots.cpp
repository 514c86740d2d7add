// Renders the updater's window offscreen into PNG files, one per language, for the README and
// for laying beside the window's design, and the service bench window after a round on four
// virtual Zelmarks:  zelmark-screenshots OUTPUT-DIRECTORY
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <cstdio>

#include <chrono>
#include <thread>

#include "benchform.h"
#include "presethub.h"
#include "tform1.h"
#include "updaterapplication.h"
#include "virtualzelmark.h"

namespace {

void save(QWidget& window, const QDir& out, const char* name) {
    const QString path = out.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("%s\n", qPrintable(path));
}

// The bench window once a round has ended on a hub of four: two that fit, one of another model,
// one whose cable came out at block 40.
void benchScreenshots(const QDir& out) {
    const auto hub = std::make_shared<zelmark::PresetHub>(
        std::vector<std::string>{"fit", "fit", "other-model", "fit"},
        zelmark::PresetHub::Time::Virtual);
    hub->device(3).device().faults.unplugAtFrame = 40;
    zelmark::VirtualClock clock;
    BenchForm bench({.findAttached =
                         [&] {
                             return hub->attached([](std::size_t added, bool) {
                                 return "USB " + std::to_string(added + 1);
                             });
                         },
                     .clock = &clock,
                     .records = std::nullopt,
                     .program = "zelmark-screenshots",
                     .image = zelmark::embeddedImage(),
                     .language = zelmark::LangEnglish,
                     .rememberLanguage = {},
                     .standingProblem = std::nullopt});
    bench.timer()->stop();
    bench.answerQuestion = [](const zelmark::BenchQuestion&) { return true; };
    bench.resize(980, 300);
    bench.show();
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        while (!done()) {
            bench.pump();
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    pumpUntil([&] { return bench.updateButton()->isEnabled(); });
    pumpUntil([&] { return bench.table()->rowCount() == 4; });
    bench.updateButton()->click();
    pumpUntil([&] { return !bench.core().roundRunning(); });
    clock.sleepUs(zelmark::BenchWindowCore::LookEveryUs);  // the pulled one is found gone
    bench.pump();
    save(bench, out, "bench-en.png");
    bench.core().setLanguage(zelmark::LangDanish);
    bench.pump();
    save(bench, out, "bench-da.png");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UpdaterApplication application(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    zelmark::VirtualClock clock;
    zelmark::VirtualZelmark device(clock);
    device.unplug();
    TForm1 form(device, clock);
    form.core().setScratchFilePath(
        QDir::temp().filePath("zelmark-screenshot-version.tmp").toStdString());
    form.show();

    save(form, out, "window-en.png");
    form.click(zelmark::Control::DKBtn);
    save(form, out, "window-da.png");

    // Half-way along the road: a device read and UPDATE armed.
    form.click(zelmark::Control::UKBtn);
    device.plug();
    form.tick();
    form.click(zelmark::Control::GoBtn);
    form.click(zelmark::Control::GoBtn);
    save(form, out, "window-en-ready.png");
    form.click(zelmark::Control::UKBtn);
    benchScreenshots(out);
    return 0;
}
