#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <map>

#include "benchwindowcore.h"

// The service bench window drawn with Qt: a row per Zelmark with its tick box and progress, the
// buttons below. It draws the bench window core's model and passes clicks, ticks and close
// requests on; it decides nothing itself.
class BenchForm : public QWidget {
public:
    // How often the core's timer runs: events are taken and rows redrawn between these.
    static constexpr int PumpEveryMs = 50;

    explicit BenchForm(zelmark::BenchWindowCore::Settings settings, QWidget* parent = nullptr);

    zelmark::BenchWindowCore& core() { return core_; }
    // One turn of the timer: the core's events, then the model drawn (tests call it themselves).
    void pump();
    QTableWidget* table() const { return table_; }
    QPushButton* updateButton() const { return update_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* readAgainButton() const { return readAgain_; }
    QCheckBox* verifyBox() const { return verify_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* recordsButton() const { return records_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* whyNotLabel() const { return whyNot_; }
    QTimer* timer() const { return timer_; }
    // Told each time a row is drawn, with the row's device (the benchmark counts them).
    std::function<void(std::size_t id)> onRowDrawn;
    // What a question box answers when tests run the window without a user; none: ask the user.
    std::function<bool(const zelmark::BenchQuestion&)> answerQuestion;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw();
    void drawRow(int place, const zelmark::BenchRowModel& row);
    void ask();
    void rowTicked(QTableWidgetItem* item);
    int selectedRow() const;

    zelmark::BenchWindowCore core_;
    QTableWidget* table_;
    QLabel* looking_;
    QLabel* whyNot_;
    QLabel* summary_;
    QPushButton* update_;
    QPushButton* stop_;
    QPushButton* readAgain_;
    QCheckBox* verify_;
    QPushButton* copy_;
    QPushButton* records_;
    QPushButton* danish_;
    QPushButton* english_;
    QTimer* timer_;
    unsigned drawnRevision_ = ~0u;
    std::map<std::size_t, unsigned> drawnRows_;  // each device's row revision drawn
    bool drawing_ = false;
    bool asking_ = false;
    bool closing_ = false;
};
