/*
 * Builds the wizard window as Qt widgets from the core's control table and keeps them in step with
 * the core's model. Each input, whether a button click, a Timer1 tick, a show or a close, goes to
 * the core first and is followed by render. Render copies captions, colours, spoken names, enabled
 * and visible states, the title, the timer state and focus requests onto the widgets, changing
 * only what differs. While the core runs an exchange it calls pumpMessages, which renders and then
 * lets Qt process pending events, so the window stays live.
 */
#include "tform1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "qtartwork.h"
#include "updaterapplication.h"

using namespace zelmark;

namespace {

// Used only when the design's own family is not installed; fontFamily makes that check.
constexpr const char* FallbackFontFamily = "Liberation Sans";

// Fonts are sized in pixels rather than points so text matches the design's pixel geometry; the
// SansSerif hint steers font matching if the family is absent.
QFont pixelFont(int pixelSize, bool bold = false) {
    QFont font(TForm1::fontFamily());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// An unchecked cast: the caller must know the widget's real class, which comes from the control
// table's kind for that id.
template <class Widget>
Widget* as(QWidget* widget) {
    return static_cast<Widget*>(widget);
}

}  // namespace

// CustomizeWindowHint drops the default title-bar buttons, so only the title and close button
// remain. The first hook lets the core pump messages during an exchange; the second routes core
// errors to the application's reporter.
TForm1::TForm1(UsbXpress& usb, Clock& clock, ImageBytes image, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      core_(usb, clock, image,
            WindowCore::Hooks{[this] { pumpMessages(); },
                              [](const std::string& message) {
                                  UpdaterApplication::reportError(QString::fromStdString(message));
                              }}) {
    setObjectName("Form1");
    setFixedSize(ClientWidth, ClientHeight);
    // The window's background is the system's button face.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);
    setFont(pixelFont(WindowFontPixels));
    // Taken after the palette is set, so render can return a label to the normal text colour when
    // the model drops its marking colour.
    windowText_ = palette().color(QPalette::WindowText);
    setWindowIcon(QIcon(QPixmap::fromImage(qtartwork::toQImage(artwork::programIcon()))));
    // createControls must run first: nameControls reads the widgets it stores, and render needs
    // both the widgets and Timer1.
    createControls();
    nameControls();
    render();
}

TForm1::~TForm1() = default;

QString TForm1::fontFamily() {
    // Looked up once per process; the static local is initialised on first call only.
    static const QString family = QFontDatabase::families().contains(DesignFontFamily)
                                      ? QString::fromLatin1(DesignFontFamily)
                                      : QString::fromLatin1(FallbackFontFamily);
    return family;
}

// Every control from the design's table; creation order is the table's, and Tab moves between
// the controls in the core's tab order.
void TForm1::createControls() {
    for (const ControlDesign& d : controlTable()) {
        // A parent named in the table must appear earlier in it, because control() reads widgets_,
        // which is filled in table order.
        QWidget* parent = d.parent ? control(*d.parent) : this;
        QWidget* widget = nullptr;
        switch (d.kind) {
            case ControlKind::GroupBox:
                widget = new QGroupBox(QString::fromUtf8(d.caption), parent);
                break;
            case ControlKind::Button:
            case ControlKind::FlagButton: {
                auto* button = new QPushButton(QString::fromUtf8(d.caption), parent);
                // With autoDefault, a focused button takes Enter itself; setDefault marks the one
                // button the design names as default.
                button->setAutoDefault(true);
                button->setDefault(d.isDefault);
                if (d.flag != Flag::None) {
                    button->setIcon(qtartwork::toQIcon(artwork::flagPicture(d.flag)));
                    button->setIconSize(QSize(26, 14));
                }
                QObject::connect(button, &QPushButton::clicked, this,
                                 [this, id = d.id] { click(id); });
                widget = button;
                break;
            }
            case ControlKind::Label: {
                auto* label = new QLabel(QString::fromUtf8(d.caption), parent);
                label->setWordWrap(d.wordWrap);
                // A label sized to its caption is centred on it; a fixed one starts at its top.
                label->setAlignment(
                    (d.alignment == Alignment::Right ? Qt::AlignRight : Qt::AlignLeft) |
                    (d.autoSize ? Qt::AlignVCenter : Qt::AlignTop));
                widget = label;
                break;
            }
        }
        widget->setObjectName(d.name);
        widget->setGeometry(d.left, d.top, d.width, d.height);
        // Only controls that differ from the window font get their own; the rest inherit the font
        // set on the window.
        if (d.fontPixels != WindowFontPixels || d.bold) {
            widget->setFont(pixelFont(d.fontPixels, d.bold));
        }
        // An empty caption is not autosized, so such a label keeps the design's size instead of
        // shrinking to nothing.
        if (d.autoSize && *d.caption) {
            widget->adjustSize();  // sizes itself to its caption
        }
        widgets_[static_cast<std::size_t>(d.id)] = widget;
    }

    const std::vector<Control> tabbed = tabOrder();
    // Links each control to the next one, so n controls take n−1 calls; for example A, B, C give
    // A→B and then B→C.
    for (std::size_t i = 1; i < tabbed.size(); ++i) {
        setTabOrder(control(tabbed[i - 1]), control(tabbed[i]));
    }

    // Created stopped; render starts or stops it to match model.timerRunning.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(static_cast<int>(PresenceIntervalMs));
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { tick(); });
}

// These pointers alias the entries of widgets_; each cast is right only while the table's kind for
// that id matches.
void TForm1::nameControls() {
    this->OrderBox = as<QGroupBox>(control(Control::OrderBox));
    this->GoBtn = as<QPushButton>(control(Control::GoBtn));
    this->Step1 = as<QLabel>(control(Control::Step1));
    this->Step2 = as<QLabel>(control(Control::Step2));
    this->Step5 = as<QLabel>(control(Control::Step5));
    this->Step6 = as<QLabel>(control(Control::Step6));
    this->ExplanationBox = as<QGroupBox>(control(Control::ExplanationBox));
    this->Comment = as<QLabel>(control(Control::Comment));
    this->Step7 = as<QLabel>(control(Control::Step7));
    this->Step8 = as<QLabel>(control(Control::Step8));
    this->GroupBox3 = as<QGroupBox>(control(Control::GroupBox3));
    this->SoftwareBox = as<QGroupBox>(control(Control::SoftwareBox));
    this->SW1 = as<QLabel>(control(Control::SW1));
    this->SW2 = as<QLabel>(control(Control::SW2));
    this->SW3 = as<QLabel>(control(Control::SW3));
    this->Lap1 = as<QLabel>(control(Control::Lap1));
    this->Lap2 = as<QLabel>(control(Control::Lap2));
    this->SW4 = as<QLabel>(control(Control::SW4));
    this->Lap3 = as<QLabel>(control(Control::Lap3));
    this->Lap4 = as<QLabel>(control(Control::Lap4));
    this->Label1 = as<QLabel>(control(Control::Label1));
    this->Label2 = as<QLabel>(control(Control::Label2));
    this->Label3 = as<QLabel>(control(Control::Label3));
    this->Label4 = as<QLabel>(control(Control::Label4));
    this->Lap6 = as<QLabel>(control(Control::Lap6));
    this->UKBtn = as<QPushButton>(control(Control::UKBtn));
    this->DKBtn = as<QPushButton>(control(Control::DKBtn));
    this->GBtn = as<QPushButton>(control(Control::GBtn));
    this->Label6 = as<QLabel>(control(Control::Label6));
    this->SW6 = as<QLabel>(control(Control::SW6));
    this->Lap10 = as<QLabel>(control(Control::Lap10));
    this->Lap11 = as<QLabel>(control(Control::Lap11));
    this->Lap12 = as<QLabel>(control(Control::Lap12));
    this->Lap13 = as<QLabel>(control(Control::Lap13));
    this->Lap15 = as<QLabel>(control(Control::Lap15));
}

// Each setter runs only when the value differs, because render runs after every click, tick and
// message pump and needless sets would repaint.
void TForm1::render() {
    const WindowModel& model = core_.model();
    for (const ControlDesign& d : controlTable()) {
        QWidget* widget = control(d.id);
        const ControlState& state = model[d.id];
        const QString caption = QString::fromStdString(state.caption);
        switch (d.kind) {
            case ControlKind::GroupBox:
                if (as<QGroupBox>(widget)->title() != caption) {
                    as<QGroupBox>(widget)->setTitle(caption);
                }
                break;
            case ControlKind::Button:
            case ControlKind::FlagButton:
                if (as<QPushButton>(widget)->text() != caption) {
                    as<QPushButton>(widget)->setText(caption);
                }
                break;
            case ControlKind::Label: {
                auto* label = as<QLabel>(widget);
                if (label->text() != caption) {
                    label->setText(caption);
                    // Resized only when the text changed, so an unchanged label keeps its
                    // geometry.
                    if (d.autoSize) {
                        label->adjustSize();  // sizes itself to its caption
                    }
                }
                // A marking colour for the label's active text; a greyed label stays grey.
                const QColor colour = state.fontColour ? toQColor(*state.fontColour) : windowText_;
                // Active and Inactive get the same colour, so the marking stays when the window
                // loses focus; the Disabled group is left alone.
                if (label->palette().color(QPalette::Active, QPalette::WindowText) != colour) {
                    QPalette palette = label->palette();
                    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
                    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
                    label->setPalette(palette);
                }
                break;
            }
        }
        // What a screen reader says: the caption, or the name of what a picture shows.
        const QString spokenName = QString::fromStdString(state.spokenName());
        if (widget->accessibleName() != spokenName) {
            widget->setAccessibleName(spokenName);
        }
        widget->setEnabled(state.enabled);
        widget->setVisible(state.visible);
    }
    const QString title = QString::fromStdString(model.caption) + captionSuffix_;
    if (windowTitle() != title) {
        setWindowTitle(title);
    }
    // Only a change starts or stops the timer: restarting a running QTimer resets its countdown,
    // so repeated renders would keep putting off the tick.
    if (model.timerRunning != Timer1->isActive()) {
        if (model.timerRunning) {
            Timer1->start();
        } else {
            Timer1->stop();
        }
    }
    // focusRequests works as a counter, so focus moves once per new request and not on every
    // render, leaving the user's own focus moves alone; a request for a disabled control is used
    // up without moving focus.
    if (model.focusRequests != focusRequestsShown_) {
        focusRequestsShown_ = model.focusRequests;
        if (model.focus && control(*model.focus)->isEnabled()) {
            control(*model.focus)->setFocus();
        }
    }
    // The close is queued so the current call returns first. It then passes through closeEvent,
    // where the core can still refuse it; the visibility check keeps a hidden window from being
    // closed again.
    if (isVisible() && core_.closeDue()) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

// Because events are processed here, clicks and ticks can reach click and tick while the core call
// that asked for the pump is still running.
void TForm1::pumpMessages() {
    render();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::click(Control id) {
    core_.click(id);
    render();
}

void TForm1::tick() {
    core_.tick();
    render();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred only on the first show; a later show, such as bringToFront, keeps wherever the user
    // moved the window.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            const QRect frame = frameGeometry();
            move(screen->availableGeometry().center() -
                 QPoint(frame.width() / 2, frame.height() / 2));
        }
    }
    core_.shown();
    render();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!core_.requestClose()) {
        // An exchange is running: the window closes once it has returned.
        event->ignore();
        render();
        return;
    }
    // The timer stops before the close goes through, so no tick reaches the core after the window
    // is gone.
    Timer1->stop();
    QWidget::closeEvent(event);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Enter presses the window's default button unless another button has the focus (a focused
    // button takes Enter itself).
    auto* defaultButton = as<QPushButton>(control(zelmark::defaultButton()));
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        defaultButton->isEnabled()) {
        defaultButton->click();
        return;
    }
    // Other keys, and Enter while the default button is disabled, get the normal handling.
    QWidget::keyPressEvent(event);
}
