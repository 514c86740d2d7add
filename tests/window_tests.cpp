#include <sys/wait.h>
#include <unistd.h>
#include <QFontMetrics>

#include <QAccessible>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "devicestack.h"
#include "exchangingusb.h"
#include "scratchfile.h"
#include "singleinstance.h"
#include "testimages.h"
#include "textcatalogue.h"
#include "virtualbus.h"
#include "windowfixture.h"

using namespace zelmark;

namespace {

// How many pixels of the label, as drawn, are clearly of the given marking colour.
int markedPixels(QLabel* label, Rgb colour) {
    const QImage image = label->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool green = c.green() > c.red() + 40 && c.green() > c.blue() + 40;
            const bool red = c.red() > c.green() + 80 && c.red() > c.blue() + 80;
            count += colour == clGreen ? green : red;
        }
    }
    return count;
}

}  // namespace

TEST_F(WindowFixture, GeometryAndFrameAreFixed) {
    open();
    EXPECT_EQ(form->size(), QSize(411, 515));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    form->resize(600, 700);
    EXPECT_EQ(form->size(), QSize(411, 515));
    EXPECT_EQ(form->windowIcon().pixmap(QSize(23, 28)).size(), QSize(23, 28));
}

TEST_F(WindowFixture, ControlsStandWhereTheDesignPutsThem) {
    open();
    struct Placement {
        const char* name;
        QRect geometry;
    };
    const Placement placements[] = {
        {"OrderBox", {16, 16, 377, 161}},
        {"GoBtn", {16, 416, 313, 89}},
        {"ExplanationBox", {16, 192, 377, 97}},
        {"GroupBox3", {16, 304, 180, 97}},
        {"SoftwareBox", {213, 304, 180, 97}},
        {"UKBtn", {352, 416, 41, 25}},
        {"DKBtn", {352, 448, 41, 25}},
        {"GBtn", {352, 480, 41, 25}},
        {"Comment", {16, 16, 345, 73}},
        {"Lap1", {98, 16, 70, 13}},
        {"Lap2", {72, 32, 96, 13}},
        {"Lap3", {98, 48, 70, 13}},
        {"Lap4", {98, 64, 70, 13}},
        {"Lap6", {98, 80, 70, 13}},
        {"SW1", {98, 16, 70, 13}},
        {"SW2", {98, 32, 70, 13}},
        {"SW6", {98, 48, 70, 13}},
        {"SW3", {48, 64, 120, 13}},
        {"SW4", {98, 80, 70, 13}},
    };
    for (const Placement& p : placements) {
        const QWidget* control = form->findChild<QWidget*>(p.name);
        ASSERT_NE(control, nullptr) << p.name;
        EXPECT_EQ(control->geometry(), p.geometry) << p.name;
    }
    const std::pair<const char*, int> stepRows[] = {{"Step1", 16}, {"Step2", 40},  {"Step5", 64},
                                                    {"Step6", 88}, {"Step7", 112}, {"Step8", 136}};
    for (const auto& [name, top] : stepRows) {
        const auto* label = form->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->parentWidget(), form->OrderBox) << name;
        EXPECT_EQ(label->pos(), QPoint(16, top)) << name;
        EXPECT_EQ(label->font().pixelSize(), 16) << name;
        EXPECT_FALSE(label->isEnabled()) << name;
    }
    EXPECT_EQ(form->GoBtn->font().pixelSize(), 32);
    EXPECT_TRUE(form->GoBtn->font().bold());
    EXPECT_TRUE(form->GoBtn->isDefault());
    EXPECT_EQ(form->Comment->font().pixelSize(), 11);
    EXPECT_TRUE(form->Comment->wordWrap());
    for (QLabel* value : {form->Lap1, form->Lap2, form->SW1, form->SW4}) {
        EXPECT_TRUE(value->alignment() & Qt::AlignRight) << value->objectName().toStdString();
    }
    for (QLabel* hidden : {form->Lap11, form->Lap12, form->Lap13, form->Lap15}) {
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    }
    EXPECT_EQ(form->GroupBox3->title(), "Zelmark");
    EXPECT_FALSE(form->GBtn->isEnabled());
    EXPECT_EQ(form->Timer1->interval(), 1000);
}

// Tab goes round the buttons in the core's tab order, the group boxes left out.
TEST_F(WindowFixture, TabOrderIsTheCoresWithoutGroupBoxes) {
    open();
    QStringList order;
    QWidget* w = form->control(tabOrder().front());
    do {
        if (w->focusPolicy() & Qt::TabFocus) {
            order << w->objectName();
        }
        w = w->nextInFocusChain();
    } while (w != form->control(tabOrder().front()));
    QStringList expected;
    for (const Control id : tabOrder()) {
        expected << design(id).name;
    }
    EXPECT_EQ(expected, QStringList({"GoBtn", "UKBtn", "DKBtn", "GBtn"}));
    EXPECT_EQ(order, expected);
}

// The model reaches the widgets: captions, states, the title and the timer.
TEST_F(WindowFixture, TheWindowShowsTheCoresModel) {
    form = std::make_unique<TForm1>(device, clock);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->GoBtn->isEnabled());
    form->Timer1->installEventFilter(&noRealTicks);
    form->show();
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->GoBtn->isEnabled());
    EXPECT_EQ(form->windowTitle(), "TARVIK ZELMARK UPDATER");
    EXPECT_EQ(form->SW1->text(), "Zelmark");
    EXPECT_EQ(form->SW6->text(), "-----");
    form->click(Control::DKBtn);
    EXPECT_EQ(form->Lap1->text(), QString::fromUtf8(catalogueText(TxtStatusLooking, LangDanish)));
    EXPECT_TRUE(form->Lap11->isHidden());
}

// Two Zelmarks attached, the window stacked over them as the program stacks it: it opens neither,
// says so, and the UPDATE it offers asks again instead of sending anything.
TEST_F(WindowFixture, TwoDevicesAttachedAreNeverGuessedBetween) {
    VirtualBus bus;
    VirtualZelmark& first = bus.add(clock);
    VirtualZelmark& second = bus.add(clock);
    DeviceStack stack(bus, clock, {std::nullopt, nullptr, std::nullopt, "zelmark-updater"});
    form = std::make_unique<TForm1>(stack.usb(), clock);
    form->Timer1->installEventFilter(&noRealTicks);
    form->core().setScratchFilePath(scratch.file("version.tmp").string());
    form->show();
    tick();
    form->click(Control::GoBtn);
    form->click(Control::GoBtn);  // Next step: both are attached and the window would read one
    const QString several = QString::fromUtf8(catalogueText(TxtSeveralDevices, LangEnglish));
    EXPECT_EQ(form->Comment->text(), several);
    ASSERT_TRUE(form->GoBtn->isEnabled());
    form->click(Control::GoBtn);  // UPDATE
    EXPECT_EQ(form->Comment->text(), several);
    for (const VirtualZelmark* attached : {&first, &second}) {
        EXPECT_EQ(attached->device().stats().commandsReceived, 0u);
        EXPECT_EQ(attached->wireStats().bytesToDevice, 0u);
    }
}

// The Qt window, as the window core: a device exchanged just before any call from its check to the
// first block frame (A's cable pulled, B plugged in at the same place) gets nothing at that
// UPDATE; the window shows the device now there within two ticks, and a fitting B gets the image
// only at a press of its own.
TEST_F(WindowFixture, ExchangedDeviceGetsNothingItWasNotCheckedFor) {
    const auto road = [&](ExchangePlace& place) {
        DeviceStack stack(place.place, clock,
                          {std::nullopt, nullptr, std::nullopt, "zelmark-updater"});
        auto window = std::make_unique<TForm1>(stack.usb(), clock);
        window->Timer1->installEventFilter(&noRealTicks);
        window->core().setScratchFilePath(scratch.file("version.tmp").string());
        window->show();
        window->tick();
        window->click(Control::GoBtn);  // Start
        window->click(Control::GoBtn);  // Next step: A is read
        window->tick();
        if (place.place.exchanged()) {
            // A tick saw A gone (or sees it now): the device in its place is read and shown
            // within two.
            window->tick();
            window->tick();
        } else {
            window->click(Control::GoBtn);  // UPDATE
            if (!place.place.exchanged()) {
                return window->Comment->text().toStdString();
            }
            EXPECT_TRUE(place.otherGotNothing());
            window->tick();
            window->tick();
        }
        EXPECT_EQ(window->Lap3->text().toStdString(),
                  place.other == ExchangePlace::Other::TheSameAgain ? "4660" : "4661");
        window->click(Control::GoBtn);  // UPDATE, for the device now shown
        return window->Comment->text().toStdString();
    };
    ExchangePlace dry(clock, ExchangePlace::Other::OtherModel);
    road(dry);
    const std::vector<std::string> calls = dry.place.counted;
    ASSERT_FALSE(calls.empty());
    forEveryExchange(calls, [&](ExchangePlace::Other other, unsigned before) {
        ExchangePlace place(clock, other);
        place.place.exchangeBefore = before;
        const std::string shown = road(place);
        if (other == ExchangePlace::Other::OtherModel) {
            EXPECT_EQ(shown, catalogueText(TxtWrongModel, LangEnglish));
            EXPECT_TRUE(place.otherGotNothing());
        } else {
            EXPECT_EQ(shown, catalogueText(TxtRemoveCable, LangEnglish));
            const bool b = other != ExchangePlace::Other::TheSameAgain;
            EXPECT_TRUE((b ? place.b : place.a).flashEquals(embeddedImage()));
        }
    });
}

// GoBtn is the default button: when it is enabled again after an exchange, it has the keyboard
// focus, so Enter presses it and not a flag.
TEST_F(WindowFixture, FocusReturnsToTheBigButton) {
    device.plug();
    open();
    tick();
    form->click(Control::GoBtn);
    form->click(Control::GoBtn);  // the query: UPDATE armed
    form->click(Control::GoBtn);  // the transfer: the button stays disabled until the cable is out
    ASSERT_EQ(form->core().step(), StepUnplug);
    EXPECT_NE(form->focusWidget(), form->GoBtn);
    device.unplug();
    tick();
    EXPECT_EQ(form->focusWidget(), form->GoBtn);
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_EQ(form->core().step(), StepFinish);
}

// What a screen reader is told, through Qt's accessibility interface: every button and box by
// its caption in the window's language, the flag buttons by the language each one chooses.
TEST_F(WindowFixture, ScreenReaderHearsEveryButtonsName) {
    open();
    auto spoken = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name).toStdString() : "(none)";
    };
    form->click(Control::GoBtn);  // "Next step"
    for (const std::uint8_t language : {LangDanish, LangEnglish}) {
        form->click(language == LangDanish ? Control::DKBtn : Control::UKBtn);
        auto text = [&](TextId id) { return std::string(catalogueText(id, language)); };
        const std::pair<QWidget*, std::string> names[] = {
            {form->GoBtn, text(TxtNextStep)},
            {form->UKBtn, "English"},
            {form->DKBtn, "Dansk"},
            {form->GBtn, "Deutsch"},
            {form->OrderBox, text(TxtSequence)},
            {form->ExplanationBox, text(TxtExplanation)},
            {form->SoftwareBox, text(TxtNewSoftware)},
            {form->GroupBox3, "Zelmark"},
        };
        for (const auto& [widget, name] : names) {
            EXPECT_EQ(spoken(widget), name)
                << widget->objectName().toStdString() << " in " << int(language);
        }
    }
    EXPECT_TRUE(form->UKBtn->text().isEmpty());  // the flag's name is said, not drawn
}

TEST_F(WindowFixture, EnterPressesTheBigButton) {
    open();
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_EQ(form->core().step(), StepPowerOn);
}

TEST_F(WindowFixture, MarkingColoursShowOnScreen) {
    device.plug();
    device.device().identity = {3099, 4660, 104, 1, 100};
    open();
    tick();
    form->click(Control::GoBtn);
    form->click(Control::GoBtn);  // the query
    EXPECT_GT(markedPixels(form->Lap4, clGreen), 5);
    EXPECT_GT(markedPixels(form->Lap2, clRed), 5);
}

// Every caption of both languages fits its control with the window's font.
TEST_F(WindowFixture, EveryTextFitsItsControl) {
    open();
    std::vector<std::string> misfits;
    auto width = [](const QWidget* w, const QString& text) {
        return QFontMetrics(w->font()).horizontalAdvance(text);
    };
    auto check = [&](bool fits, const QString& what) {
        if (!fits)
            misfits.push_back(what.toStdString());
    };
    for (std::uint8_t language : {LangDanish, LangEnglish}) {
        auto text = [&](TextId id) { return QString::fromUtf8(catalogueText(id, language)); };
        const std::pair<QLabel*, TextId> steps[] = {
            {form->Step1, TxtStep1}, {form->Step2, TxtStep2}, {form->Step5, TxtStep3},
            {form->Step6, TxtStep4}, {form->Step7, TxtStep5}, {form->Step8, TxtStep6}};
        for (const auto& [label, id] : steps) {
            check(label->x() + width(label, text(id)) <= form->OrderBox->width() - 4, text(id));
        }
        for (TextId id : {TxtIntro, TxtIntroAgain, TxtTurnOn, TxtConnect, TxtReadyWarning,
                          TxtTransmitting, TxtRemoveCable, TxtVerifyVersion, TxtWrongFirmware,
                          TxtWrongSubmodel, TxtWrongModel, TxtUnplugFirst, TxtTransferFailed,
                          TxtAccessDenied, TxtDeviceBusy, TxtSeveralDevices, TxtRepliesUnclear}) {
            const QRect needed = QFontMetrics(form->Comment->font())
                                     .boundingRect(QRect(0, 0, form->Comment->width(), 1000),
                                                   Qt::TextWordWrap, text(id));
            check(needed.height() <= form->Comment->height(), text(id));
        }
        for (TextId id : {TxtNextStep, TxtUpdate, TxtFinish}) {
            check(width(form->GoBtn, text(id)) <= form->GoBtn->width() - 16, text(id));
        }
        for (TextId id : {TxtStatusLooking, TxtStatusFound}) {
            check(width(form->Lap1, text(id)) <= form->Lap1->width(), text(id));
        }
        for (TextId id : {TxtSequence, TxtExplanation, TxtNewSoftware}) {
            check(width(form->SoftwareBox, text(id)) <= form->SoftwareBox->width() - 16, text(id));
        }
        // Caption labels end before the values beside them begin.
        check(10 + width(form->Label4, text(TxtSent)) < form->SW4->x(), text(TxtSent));
        check(10 + width(form->Lap12, text(TxtSerialNumber)) < form->Lap3->x(),
              text(TxtSerialNumber));
    }
    for (const char* fixed :
         {"Status:", "Current version:", "Current updater:", "Main version:", "Main firmware:"}) {
        check(10 + width(form->Lap13, fixed) < 98, fixed);
    }
    check(width(form->Lap2, "Zelmark") <= form->Lap2->width(), "Zelmark");
    for (const char* value : {"Corrupt", "655.35", "65535", "47138 Bytes", "-----"}) {
        check(width(form->Lap4, value) <= form->Lap4->width(), value);
    }
    check(width(form->SW3, "Zelmark + Firmware") <= form->SW3->width(), "Zelmark + Firmware");
    EXPECT_TRUE(misfits.empty()) << "font " << TForm1::fontFamily().toStdString() << ": "
                                 << ::testing::PrintToString(misfits);
}

TEST(ScratchFile, StaysInTheCurrentDirectoryWhenItCanBeWritten) {
    TempDir dir;
    EXPECT_EQ(scratchFilePath(QString::fromStdString(dir.path().string())), "version.tmp");
}

// A directory this user may not write: the root directory, seen by a user who is not root.
TEST(ScratchFile, FallsBackToAWritableDirectory) {
    int toParent[2];
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(100);
        }
        const QByteArray path = scratchFilePath(QStringLiteral("/")).toLocal8Bit();
        [[maybe_unused]] auto n =
            ::write(toParent[1], path.constData(), static_cast<std::size_t>(path.size()));
        FILE* file = std::fopen(path.constData(), "wb");
        ::_exit(file ? 0 : 1);
    }
    ::close(toParent[1]);
    char buffer[512] = {};
    [[maybe_unused]] auto n = ::read(toParent[0], buffer, sizeof buffer - 1);
    ::close(toParent[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended without exiting: " << status;
    if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "needs root to take another user's view";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << buffer;  // the child could create its scratch file there
    EXPECT_TRUE(QString(buffer).endsWith("/version.tmp")) << buffer;
    EXPECT_NE(QString(buffer), "/version.tmp");
}

// A second start of the program asks the first to come to the front, and knows to exit.
TEST(SingleInstance, SecondStartActivatesTheFirst) {
    const QString key = QStringLiteral("zelmark-test-%1").arg(::getpid());
    SingleInstance first(key);
    ASSERT_FALSE(first.alreadyRunning());
    bool activated = false;
    first.onActivationRequest([&] { activated = true; });
    SingleInstance second(key);
    EXPECT_TRUE(second.alreadyRunning());
    for (int round = 0; round < 200 && !activated; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(activated);
}

// A close during the transfer: the window stays until the transfer has ended, then closes.
TEST_F(WindowFixture, CloseDuringTheTransferKeepsTheWindowUntilItsEnd) {
    device.plug();
    open();
    tick();
    form->click(Control::GoBtn);
    form->click(Control::GoBtn);  // UPDATE armed
    bool visibleLater = false;
    device.onBlockFrame = [&](unsigned frame) {
        if (frame == 20) {
            form->close();
        }
        if (frame == 60) {
            visibleLater = form->isVisible();
        }
    };
    form->click(Control::GoBtn);
    EXPECT_TRUE(visibleLater);
    EXPECT_TRUE(device.flashEquals(embeddedImage()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// A close during the information query: the query stops at once, no error is shown, and the
// window closes when the query has returned, not inside it.
TEST_F(WindowFixture, CloseDuringTheQueryClosesTheWindowWhenItReturns) {
    device.plug();
    device.device().timing.infoAnswerUs = 3'000'000;  // a slow device: the capture waits
    open();
    tick();
    form->click(Control::GoBtn);  // Start
    bool visibleAfterTheClose = false;
    // Delivered at the query's first message pump.
    QTimer::singleShot(0, form.get(), [&] {
        form->close();
        visibleAfterTheClose = form->isVisible();
    });
    form->click(Control::GoBtn);  // Next step: the query
    EXPECT_TRUE(visibleAfterTheClose);
    EXPECT_LT(clock.nowMs(), 1000u);  // the query returned at once
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" ").toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}
