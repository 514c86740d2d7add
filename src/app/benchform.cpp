/*
 * A Qt widget that shows a BenchWindowCore's model and passes presses back to it. Each button, key
 * and tick calls a core method and then draw. A timer calls pump every PumpEveryMs, so the core
 * advances and the view follows it. draw sets captions, headers and controls only when the model's
 * revision changes, and redraws a row only when its id, revision or place has changed. drawing_
 * keeps signals fired by draw's own setters from reaching the core, and asking_ keeps a question
 * from being asked twice.
 */
#include "benchform.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

using namespace zelmark;

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The state column: a row on its road shows a progress bar with its state over it; the others
// their state as text.
constexpr int ProgressRole = Qt::UserRole + 1;
// ProgressEndRole also works as the switch: a state item without it is painted as plain text.
constexpr int ProgressEndRole = Qt::UserRole + 2;

// Set on column 7 only, the state column.
class ProgressDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant end = index.data(ProgressEndRole);
        // Rows whose model has no progress shown never get ProgressEndRole, so they take the
        // default painting.
        if (!end.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionProgressBar bar;
        bar.rect = option.rect.adjusted(2, 2, -2, -2);
        bar.minimum = 0;
        // Example: progress 30 with an end of 120 fills a quarter of the bar, and the row's state
        // text is drawn over it.
        bar.maximum = end.toInt();
        bar.progress = index.data(ProgressRole).toInt();
        bar.text = index.data(Qt::DisplayRole).toString();
        bar.textVisible = true;
        bar.state = option.state | QStyle::State_Horizontal;
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
    }
};

// The object name stays fixed while the caption follows the language, so the button can be found
// by name in either language.
QPushButton* button(const char* name, QWidget* parent) {
    auto* made = new QPushButton(parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// The caption, the spoken name and whether the control can be pressed all come from one
// ControlState.
void drawControl(QAbstractButton* control, const ControlState& state) {
    control->setText(qt(state.caption));
    control->setAccessibleName(qt(state.spokenName()));
    control->setEnabled(state.enabled);
}

}  // namespace

BenchForm::BenchForm(BenchWindowCore::Settings settings, QWidget* parent)
    : QWidget(parent),
      core_(std::move(settings)),
      table_(new QTableWidget(this)),
      looking_(new QLabel(this)),
      whyNot_(new QLabel(this)),
      summary_(new QLabel(this)),
      update_(button("update", this)),
      stop_(button("stop", this)),
      readAgain_(button("readAgain", this)),
      verify_(new QCheckBox(this)),
      copy_(button("copySummary", this)),
      records_(button("openRecords", this)),
      danish_(button("danish", this)),
      english_(button("english", this)),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("benchWindow"));
    table_->setObjectName(QStringLiteral("devices"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(true);
    table_->setItemDelegateForColumn(7, new ProgressDelegate(table_));
    // Tab leaves the table instead of stepping through its cells, so the tab order set below
    // reaches the controls.
    table_->setTabKeyNavigation(false);
    verify_->setObjectName(QStringLiteral("verify"));
    looking_->setObjectName(QStringLiteral("looking"));
    whyNot_->setObjectName(QStringLiteral("whyNotUpdate"));
    whyNot_->setWordWrap(true);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* flags = new QHBoxLayout;
    flags->addWidget(looking_, 1);
    flags->addWidget(danish_);
    flags->addWidget(english_);
    auto* actions = new QHBoxLayout;
    actions->addWidget(update_);
    actions->addWidget(stop_);
    actions->addWidget(readAgain_);
    actions->addStretch(1);
    actions->addWidget(copy_);
    actions->addWidget(records_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(flags);
    layout->addWidget(table_, 1);
    layout->addWidget(verify_);
    layout->addWidget(whyNot_);
    layout->addLayout(actions);
    layout->addWidget(summary_);
    setTabOrder(table_, verify_);
    setTabOrder(verify_, update_);
    setTabOrder(update_, stop_);
    setTabOrder(stop_, readAgain_);
    setTabOrder(readAgain_, copy_);
    setTabOrder(copy_, records_);
    setTabOrder(records_, danish_);
    setTabOrder(danish_, english_);
    update_->setDefault(true);

    connect(update_, &QPushButton::clicked, this, [this] {
        core_.pressUpdate();
        draw();
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        core_.pressStop();
        draw();
    });
    connect(readAgain_, &QPushButton::clicked, this, [this] {
        // Nothing is read again without a selected row, but the form redraws either way.
        if (const int row = selectedRow(); row >= 0) {
            core_.readAgain(static_cast<std::size_t>(row));
        }
        draw();
    });
    connect(verify_, &QCheckBox::toggled, this, [this](bool on) {
        // draw calls setChecked, which fires toggled; while drawing, that echo is not passed back
        // to the core.
        if (!drawing_) {
            core_.setVerify(on);
            draw();
        }
    });
    connect(copy_, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(qt(core_.summaryText())); });
    connect(records_, &QPushButton::clicked, this, [this] {
        // When the core has no records, the button opens nothing.
        if (core_.records()) {
            QDesktopServices::openUrl(
                QUrl::fromLocalFile(QString::fromStdString(core_.records()->path().string())));
        }
    });
    connect(danish_, &QPushButton::clicked, this, [this] {
        core_.setLanguage(LangDanish);
        draw();
    });
    connect(english_, &QPushButton::clicked, this, [this] {
        core_.setLanguage(LangEnglish);
        draw();
    });
    // Lets eventFilter take Space before the table does.
    table_->installEventFilter(this);
    connect(table_, &QTableWidget::itemChanged, this, &BenchForm::rowTicked);
    // Selection is not part of the model, so each change redraws the read-again button for the
    // newly selected row.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { draw(); });
    // Enter presses the update button wherever the focus is, as a dialog's default button.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        // click does nothing while the update button is disabled, so Enter cannot start what the
        // core has refused.
        connect(enter, &QShortcut::activated, update_, &QPushButton::click);
    }
    connect(timer_, &QTimer::timeout, this, &BenchForm::pump);
    timer_->start(PumpEveryMs);
    resize(900, 420);
    draw();
}

void BenchForm::pump() {
    core_.pump();
    draw();
}

// Falls back to the current row when nothing is selected; -1 when there is neither.
int BenchForm::selectedRow() const {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    return selected.isEmpty() ? table_->currentRow() : selected.front()->row();
}

void BenchForm::rowTicked(QTableWidgetItem* item) {
    // drawRow's setItem and setCheckState fire itemChanged; those, and changes outside the tick
    // column, are ignored.
    if (drawing_ || item->column() != 0) {
        return;
    }
    const std::size_t place = static_cast<std::size_t>(item->row());
    const auto& rows = core_.model().rows;
    // The core toggles only when the box differs from the model, so a repeated signal does not
    // toggle the row back.
    if (place < rows.size() && (item->checkState() == Qt::Checked) != rows[place].ticked) {
        core_.toggle(place);
    }
    draw();
}

void BenchForm::draw() {
    // Setters below emit signals whose handlers call draw again; this guard keeps draw from
    // nesting.
    if (drawing_) {
        return;
    }
    drawing_ = true;
    const BenchWindowModel& model = core_.model();
    // Captions, headers and controls change only with the model's revision, which keeps a timer
    // redraw cheap.
    if (model.revision != drawnRevision_) {
        drawnRevision_ = model.revision;
        setWindowTitle(qt(model.caption));
        setAccessibleName(qt(model.caption));
        QStringList headers;
        for (const std::string& column : model.columns) {
            headers << qt(column);
        }
        table_->setColumnCount(static_cast<int>(headers.size()));
        table_->setHorizontalHeaderLabels(headers);
        table_->setAccessibleName(qt(model.caption));
        looking_->setText(qt(model.looking));
        whyNot_->setText(qt(model.whyNotUpdate));
        whyNot_->setVisible(!model.whyNotUpdate.empty());
        summary_->setText(qt(model.summary));
        summary_->setAccessibleName(qt(model.summary));
        drawControl(update_, model.update);
        drawControl(stop_, model.stop);
        drawControl(verify_, model.verify);
        verify_->setChecked(model.verifyChecked);
        drawControl(copy_, model.copySummary);
        drawControl(records_, model.openRecords);
        drawControl(danish_, model.danish);
        drawControl(english_, model.english);
        // A new row count clears drawnRows_, so every row is drawn again into the resized table.
        if (table_->rowCount() != static_cast<int>(model.rows.size())) {
            table_->setRowCount(static_cast<int>(model.rows.size()));
            drawnRows_.clear();
        }
    }
    bool rowsDrawn = false;
    for (std::size_t place = 0; place < model.rows.size(); ++place) {
        const BenchRowModel& row = model.rows[place];
        const auto drawn = drawnRows_.find(row.id);
        // Example: if row id 5 moves up from place 2 to place 1 with its revision unchanged, the
        // cell at place 1 still holds another id, so the row is redrawn there.
        if (drawn == drawnRows_.end() || drawn->second != row.revision ||
            table_->item(static_cast<int>(place), 0) == nullptr ||
            table_->item(static_cast<int>(place), 0)->data(Qt::UserRole).toULongLong() != row.id) {
            drawRow(static_cast<int>(place), row);
            drawnRows_[row.id] = row.revision;
            // onRowDrawn, when set, hears about each row drawn anew.
            if (onRowDrawn) {
                onRowDrawn(row.id);
            }
            rowsDrawn = true;
        }
    }
    if (rowsDrawn) {
        // The table takes the room; each value column fits its values, the state the rest.
        for (int column = 0; column < 7; ++column) {
            table_->resizeColumnToContents(column);
        }
        table_->resizeRowsToContents();
    }
    // The read-again button is set on every draw, outside the revision check, because it depends
    // on the selection.
    const int selected = selectedRow();
    readAgain_->setText(qt(model.readAgain.caption));
    readAgain_->setAccessibleName(qt(model.readAgain.caption));
    readAgain_->setEnabled(selected >= 0 && selected < static_cast<int>(model.rows.size()) &&
                           model.rows[static_cast<std::size_t>(selected)].canReadAgain);
    // Cleared before ask and close, so the draws these cause are not skipped by the guard.
    drawing_ = false;
    // ask's message box runs its own event loop, where the timer keeps calling draw; asking_ stops
    // a second box from opening.
    if (model.question && !asking_) {
        ask();
    }
    // closing_ lets closeEvent accept at once instead of asking the core again.
    if (core_.closeDue()) {
        closing_ = true;
        close();
    }
}

void BenchForm::drawRow(int place, const BenchRowModel& row) {
    const QString spoken = qt(row.accessibleText);
    // In the order of columns 1 to 6.
    const std::string* cells[] = {&row.where, &row.usbSerial, &row.serial,
                                  &row.model, &row.version,   &row.updater};
    auto* tick = new QTableWidgetItem;
    // The row's id in column 0 is what draw compares to tell whether this place still shows the
    // same row.
    tick->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(row.id));
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (row.tickable) {
        // A check box appears only on rows the model lets the user tick.
        flags |= Qt::ItemIsUserCheckable;
    }
    tick->setFlags(flags);
    tick->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
    // Every cell of the row speaks the same text, so a screen reader hears the whole row from any
    // cell.
    tick->setData(Qt::AccessibleTextRole, spoken);
    table_->setItem(place, 0, tick);
    for (int column = 1; column <= 6; ++column) {
        auto* item = new QTableWidgetItem(qt(*cells[column - 1]));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(Qt::AccessibleTextRole, spoken);
        table_->setItem(place, column, item);
    }
    auto* status = new QTableWidgetItem(qt(row.status));
    status->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    status->setData(Qt::AccessibleTextRole, spoken);
    // The tooltip repeats the whole state text.
    status->setToolTip(qt(row.status));
    if (row.statusColour) {
        status->setForeground(
            QColor(row.statusColour->red, row.statusColour->green, row.statusColour->blue));
    }
    // Without this data the delegate paints the state as text.
    if (row.progressShown) {
        status->setData(ProgressRole, static_cast<int>(row.progress));
        status->setData(ProgressEndRole, static_cast<int>(row.progressEnd));
    }
    // setItem deletes the item that stood here before.
    table_->setItem(place, 7, status);
}

void BenchForm::ask() {
    asking_ = true;
    // A copy, since answer changes the model the question came from.
    const BenchQuestion question = *core_.model().question;
    bool yes = false;
    // When answerQuestion is set, it gives the answer and no box is shown.
    if (answerQuestion) {
        yes = answerQuestion(question);
    } else {
        QMessageBox box(QMessageBox::Question, windowTitle(), qt(question.text),
                        QMessageBox::NoButton, this);
        QPushButton* yesButton = box.addButton(qt(question.yes), QMessageBox::AcceptRole);
        QPushButton* noButton = box.addButton(qt(question.no), QMessageBox::RejectRole);
        // Yes is the default only for an update question; Escape always means no.
        box.setDefaultButton(question.kind == BenchQuestion::Kind::Update ? yesButton : noButton);
        box.setEscapeButton(noButton);
        box.exec();
        // Any way of closing the box other than the yes button counts as no.
        yes = box.clickedButton() == yesButton;
    }
    core_.answer(yes);
    asking_ = false;
    draw();
}

void BenchForm::closeEvent(QCloseEvent* event) {
    // closing_ is set by draw once the core says a close is due; any other close asks the core
    // first.
    if (closing_ || core_.requestClose()) {
        timer_->stop();
        event->accept();
        return;
    }
    event->ignore();
    draw();  // the core asks whether to stop
}

void BenchForm::keyPressEvent(QKeyEvent* event) {
    // Escape goes through close and closeEvent, so the core still decides whether the window
    // closes.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Space in the table ticks or unticks the selected row, whichever cell is current.
bool BenchForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (const int row = selectedRow(); row >= 0) {
            core_.toggle(static_cast<std::size_t>(row));
            draw();
        }
        // Space is taken even with no row selected, so the table never handles it itself.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
