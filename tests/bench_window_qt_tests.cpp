// The service bench window drawn with Qt, offscreen, on a hub of four virtual Zelmarks: driven as
// a user does, by the keyboard alone, from the first look to the summary.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <string>
#include <thread>

#include "benchform.h"
#include "tempdir.h"
#include "virtualhub.h"

using namespace zelmark;

namespace {

// Fixture for every test here: a hub of four virtual Zelmarks ("fit", "fit", "other-model", "fit")
// and a bench form over it, with the form's timer stopped so that nothing moves except when a test
// calls pumpUntil or pump.
struct BenchWindowOnAHub {
    VirtualHub hub{{"fit", "fit", "other-model", "fit"}};
    VirtualClock clock;
    TempDir records;
    std::unique_ptr<BenchForm> form;
    std::vector<BenchQuestion::Kind> asked;

    BenchWindowOnAHub() {
        // Device 3 loses its cable at frame 40, so every round ends with that row gone at block 40
        // of 91 while the others go on.
        hub.device(3).device().faults.unplugAtFrame = 40;
        // Each call to findAttached asks the hub afresh. Time comes from a virtual clock that only
        // the test moves, and records go to a temporary folder.
        form = std::make_unique<BenchForm>(
            BenchWindowCore::Settings{.findAttached = [this] { return hub.attached(); },
                                      .clock = &clock,
                                      .records = RecordFolder(records.path()),
                                      .program = "zelmark-updater",
                                      .image = embeddedImage(),
                                      .language = LangEnglish,
                                      .rememberLanguage = {},
                                      .standingProblem = std::nullopt});
        // With the timer stopped, redraws and polling happen only inside form->pump(), so what a
        // test sees depends only on when it pumps.
        form->timer()->stop();  // the test turns it
        // Every question is answered yes without showing a dialog. Each kind is kept in order, so
        // a test can count questions: an Update from the button is first and a Close from Escape
        // comes after it.
        form->answerQuestion = [this](const BenchQuestion& question) {
            asked.push_back(question.kind);
            return true;
        };
        form->show();
    }
    // What the row's state cell says (over its progress bar, or as its text).
    QString status(int row) const { return form->table()->item(row, 7)->toolTip(); }
    // Alternates form->pump() and Qt's event loop until done() holds. After 10 seconds of real
    // time it records a fatal failure, which returns from this helper only.
    void pumpUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            form->pump();
            QApplication::processEvents();
            if (done()) {
                return;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the window never got there";
            // The short real sleep lets the device threads behind the hub make progress between
            // pumps.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST(BenchForm, KeyboardAloneThroughARoundOfFour) {
    BenchWindowOnAHub bench;
    QTableWidget* table = bench.form->table();
    // Waits until each of the four rows has a state and device 3's row has left "reading". After
    // that, verdicts can still arrive, so row 1 is waited for separately.
    bench.pumpUntil([&] {
        return table->rowCount() == 4 && !bench.status(0).isEmpty() &&
               !bench.status(3).contains(QStringLiteral("reading"));
    });
    bench.pumpUntil([&] { return bench.status(1) == QStringLiteral("fits"); });
    EXPECT_EQ(bench.status(2), QStringLiteral("refused: model 3099, the image is for model 3098"));
    // Three fit: rows 0, 1 and 3. Row 2's model 3099 is refused, so the button counts 3.
    EXPECT_EQ(bench.form->updateButton()->text(), QStringLiteral("Update the 3 Zelmarks that fit"));

    // Space unticks the selected row and ticks it again.
    table->setFocus();
    table->selectRow(1);
    // Space on the selected row 1 unticks it, so the count drops from 3 to 2. A second Space ticks
    // it again and the count goes back to 3.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(bench.form->updateButton()->text(), QStringLiteral("Update the 2 Zelmarks that fit"));
    EXPECT_EQ(table->item(1, 0)->checkState(), Qt::Unchecked);
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(bench.form->updateButton()->text(), QStringLiteral("Update the 3 Zelmarks that fit"));

    // Enter presses the update button; the question is answered yes.
    QTest::keyClick(table, Qt::Key_Return);
    // Enter reached the update button, which asked exactly one question, of kind Update, before
    // the round started.
    ASSERT_EQ(bench.asked.size(), 1u);
    EXPECT_EQ(bench.asked[0], BenchQuestion::Kind::Update);
    bench.pumpUntil([&] { return !bench.form->core().roundRunning(); });

    EXPECT_EQ(bench.status(0), QStringLiteral("updated"));
    EXPECT_EQ(bench.status(1), QStringLiteral("updated"));
    EXPECT_EQ(bench.status(2), QStringLiteral("refused: model 3099, the image is for model 3098"));
    EXPECT_TRUE(bench.status(3).startsWith(QStringLiteral("gone at block 40 of 91")))
        << bench.status(3).toStdString();
    EXPECT_EQ(table->item(0, 7)->text(), QStringLiteral("updated"));
    // UserRole + 2 holds the progress bar's total. Once the row is finished the value is cleared,
    // and the cell shows its state as plain text.
    EXPECT_FALSE(table->item(0, 7)->data(Qt::UserRole + 2).isValid());  // the bar gave way
    EXPECT_EQ(bench.form->summaryLabel()->text(), QStringLiteral("2 of 4 updated."));
    // The row's first cell carries the state for assistive technology too, not only the state
    // column.
    EXPECT_TRUE(table->item(3, 0)
                    ->data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("gone at block 40")));
    EXPECT_TRUE(bench.hub.device(0).flashEquals(embeddedImage()));
    EXPECT_TRUE(bench.hub.device(1).flashEquals(embeddedImage()));
    EXPECT_EQ(bench.hub.device(2).device().stats().framesReceived, 0u);
    EXPECT_TRUE(bench.form->copyButton()->isEnabled());

    // Esc closes at once when no round runs.
    QTest::keyClick(bench.form.get(), Qt::Key_Escape);
    // With no round running, Escape hides the window without adding a question.
    EXPECT_FALSE(bench.form->isVisible());
}

// Mid-round, Esc asks; the confirmed close stops every transfer and the window closes once they
// have stopped.
TEST(BenchForm, EscapeDuringARoundAsksAndStops) {
    BenchWindowOnAHub bench;
    std::atomic<bool> reached{false};
    std::atomic<bool> go{false};
    // Runs on the device threads. At frame 5 each device blocks until go is set, which holds the
    // round mid-transfer.
    bench.hub.library->beforeBlockFrame = [&](std::size_t device, unsigned frame) {
        if (frame == 5) {
            // The window's clock is moved on once device 0 itself waits here: by then every one
            // of its first four blocks has been told, whichever device came here first.
            if (device == 0) {
                // Only device 0 sets reached. Its four earlier blocks are then surely reported,
                // whichever device got to frame 5 first.
                reached = true;
            }
            while (!go) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    };
    bench.pumpUntil([&] {
        return bench.form->table()->rowCount() == 4 && bench.form->updateButton()->isEnabled();
    });
    bench.form->updateButton()->click();
    bench.pumpUntil([&] { return reached.load(); });
    // Moving the virtual clock by one redraw interval makes the row's redraw due. The next pumps
    // then show block 4, at 4 of 92 frames: 91 blocks plus the vector block.
    bench.clock.sleepUs(BenchWindowCore::RedrawRowEveryUs);
    bench.pumpUntil([&] {
        const QTableWidgetItem* state = bench.form->table()->item(0, 7);
        return state->data(Qt::UserRole + 1).toInt() == 4 &&
               state->data(Qt::UserRole + 2).toInt() == 92 &&
               state->text() == QStringLiteral("block 4 of 91");
    });
    // Escape during the round does not close the window. Instead it asks a second question, of
    // kind Close.
    QTest::keyClick(bench.form.get(), Qt::Key_Escape);
    ASSERT_EQ(bench.asked.size(), 2u);
    EXPECT_EQ(bench.asked[1], BenchQuestion::Kind::Close);
    // The window stays open while the transfers are still held at frame 5.
    EXPECT_TRUE(bench.form->isVisible());
    // Releasing the devices lets the confirmed close stop every transfer, and the window hides
    // only once they have stopped.
    go = true;
    bench.pumpUntil([&] { return !bench.form->isVisible(); });
    // Devices 0, 1 and 3 were cut off after a few blocks. Device 2 was refused and is not checked
    // here.
    for (std::size_t i : {0u, 1u, 3u}) {
        EXPECT_FALSE(bench.hub.device(i).flashEquals(embeddedImage())) << i;
    }
}

// A screen reader hears every control's name, and each row's state in its cells.
TEST(BenchForm, ScreenReaderHearsControlsAndRowStates) {
    BenchWindowOnAHub bench;
    bench.pumpUntil([&] {
        return bench.form->table()->rowCount() == 4 && bench.form->updateButton()->isEnabled();
    });
    // Returns the accessible Name that Qt reports for a widget, or "(none)" when Qt gives no
    // accessible interface for it.
    const auto spoken = [](QObject* object) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(QAccessible::Name).toStdString() : "(none)";
    };
    for (const std::uint8_t language : {LangDanish, LangEnglish}) {
        // The language is changed and then pumped, so the captions are redrawn before they are
        // read.
        bench.form->core().setLanguage(language);
        bench.form->pump();
        const BenchWindowModel& model = bench.form->core().model();
        const std::pair<QWidget*, std::string> names[] = {
            {bench.form->updateButton(), model.update.caption},
            {bench.form->stopButton(), model.stop.caption},
            {bench.form->verifyBox(), model.verify.caption},
            {bench.form->copyButton(), model.copySummary.caption},
            {bench.form->recordsButton(), model.openRecords.caption},
            {bench.form->table(), model.caption},
        };
        // Each control's spoken name must equal its caption in the window model, and no caption
        // may be empty.
        for (const auto& [widget, name] : names) {
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(spoken(widget), name) << widget->objectName().toStdString();
        }
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(bench.form->table());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // Cell (2, 7) is the state cell of the refused row. Its name must be that row's
    // accessibleText, which mentions the refusal.
    QAccessibleInterface* cell = table->tableInterface()->cellAt(2, 7);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(),
              bench.form->core().model().rows[2].accessibleText);
    EXPECT_NE(cell->text(QAccessible::Name).indexOf(QStringLiteral("refused")), -1);
}

// At 96, 120 and 144 dpi (the window's font a quarter and a half larger), in both languages, at
// the smallest size the window lets itself be made: every control shows its whole text, none
// overlaps another, and all lie inside the window.
TEST(BenchForm, NothingClippedOrOverlappingAt96To144Dpi) {
    BenchWindowOnAHub bench;
    bench.pumpUntil([&] { return bench.form->table()->rowCount() == 4; });
    // The original font is kept, so each scale is applied to it rather than to the font the
    // previous scale left behind.
    const QFont normal = bench.form->font();
    for (const std::uint8_t language : {LangDanish, LangEnglish}) {
        for (const double scale : {1.0, 1.25, 1.5}) {
            SCOPED_TRACE(std::to_string(scale) + (language == LangDanish ? " da" : " en"));
            bench.form->core().setLanguage(language);
            bench.form->pump();
            QFont font = normal;
            // Scales of 1.25 and 1.5 stand for 120 and 144 dpi against the 96 dpi base.
            font.setPointSizeF(normal.pointSizeF() * scale);
            bench.form->setFont(font);
            QApplication::processEvents();
            // The window is shrunk to its smallest size, where clipping and overlap would show
            // first.
            bench.form->resize(bench.form->minimumSizeHint());
            QApplication::processEvents();
            std::vector<std::pair<QWidget*, QRect>> controls;
            for (QWidget* child : bench.form->findChildren<QWidget*>()) {
                // Buttons count as controls wherever they sit. Labels count only when they sit
                // directly on the form.
                const bool control =
                    qobject_cast<QAbstractButton*>(child) ||
                    (qobject_cast<QLabel*>(child) && child->parentWidget() == bench.form.get());
                if (!control || !child->isVisible()) {
                    continue;
                }
                const QRect place(child->mapTo(bench.form.get(), QPoint(0, 0)), child->size());
                const auto* label = qobject_cast<QLabel*>(child);
                // A word-wrapped label only needs enough height for its current width. Every other
                // control needs its full size hint in both directions.
                const QSize needed = label && label->wordWrap()
                                         ? QSize(0, label->heightForWidth(child->width()))
                                         : child->sizeHint();
                const std::string name =
                    child->objectName().toStdString() + " \"" +
                    (label ? label->text() : qobject_cast<QAbstractButton*>(child)->text())
                        .toStdString() +
                    "\"";
                // Only direct children of the form are checked for size, for lying inside the
                // window and for overlap.
                if (child->parentWidget() == bench.form.get()) {
                    EXPECT_GE(place.width(), needed.width()) << name;
                    EXPECT_GE(place.height(), needed.height()) << name;
                    EXPECT_TRUE(bench.form->rect().contains(place)) << name;
                    controls.emplace_back(child, place);
                }
            }
            // Every pair of checked controls is compared once, so any two overlapping rectangles
            // fail the test.
            for (std::size_t a = 0; a < controls.size(); ++a) {
                for (std::size_t b = a + 1; b < controls.size(); ++b) {
                    EXPECT_FALSE(controls[a].second.intersects(controls[b].second))
                        << controls[a].first->objectName().toStdString() << " and "
                        << controls[b].first->objectName().toStdString();
                }
            }
        }
    }
}

// One bench window per user: a second `--bench` brings the first to the front and exits; the
// wizard's window opens beside it.
TEST(BenchForm, OneBenchWindowPerUserBesideTheWizard) {
    // In a cross build the program runs under the build's emulator, as the tests do.
    const QString runner = QStringLiteral(ZELMARK_PROGRAM_RUNNER);
    // Starts the updater directly, or under the runner when one is configured. It returns an empty
    // string once started, or else the error text, so a failed ASSERT_EQ prints the reason.
    const auto start = [&runner](QProcess& process, QStringList args) {
        const QString program = QStringLiteral(ZELMARK_UPDATER_PROGRAM);
        if (runner.isEmpty()) {
            process.start(program, args);
        } else {
            process.start(runner, QStringList{program} + args);
        }
        return process.waitForStarted(10000) ? std::string() : process.errorString().toStdString();
    };
    // A window counts as listening when a local socket named key, "-" and the user id accepts a
    // connection within 200 ms.
    const auto listening = [](const QString& key) {
        QLocalSocket socket;
        socket.connectToServer(key + QStringLiteral("-") + QString::number(::getuid()));
        const bool connected = socket.waitForConnected(200);
        socket.abort();
        return connected;
    };
    const auto waitUntilListening = [&](const QString& key) {
        // Polls up to 100 times, 100 ms apart, which gives about ten seconds.
        for (int i = 0; i < 100 && !listening(key); ++i) {
            QTest::qWait(100);
        }
        return listening(key);
    };
    QProcess first;
    QProcess second;
    QProcess wizard;
    ASSERT_EQ(start(first, {QStringLiteral("--bench")}), "");
    ASSERT_TRUE(waitUntilListening(QStringLiteral("zelmark-updater-bench")));
    // The second --bench must exit with code 0 within ten seconds instead of opening a window of
    // its own.
    ASSERT_EQ(start(second, {QStringLiteral("--bench")}), "");
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_EQ(start(wizard, {}), "");
    // The wizard listens under its own key, so it starts beside the bench window, and both keep
    // running.
    EXPECT_TRUE(waitUntilListening(QStringLiteral("zelmark-updater")));
    EXPECT_EQ(wizard.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
    // Both long-running processes are killed so that none outlives the test.
    for (QProcess* each : {&first, &wizard}) {
        each->kill();
        each->waitForFinished(5000);
    }
}

}  // namespace
