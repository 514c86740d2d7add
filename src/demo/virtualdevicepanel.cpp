/*
 * Builds a tool window that edits a VirtualZelmark while the demo runs, and shows what the device
 * is doing. At construction, each editing widget is connected straight to one of three apply
 * methods. Those methods write the whole identity, the whole fault set or the cable state into the
 * device at once; nothing is buffered in the panel. A 100 ms timer calls refresh, which copies the
 * device's stats into labels. It also pulls back the two values the device can change on its own,
 * the cable state and the current version, with signals blocked so they are not written back.
 */
#include "virtualdevicepanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "zelmarkpresets.h"

using namespace zelmark;

namespace {

// The range starts at 0, so the value passed in is clamped into 0..maximum; the maxima used below
// (65535, 255) match the 16-bit and 8-bit fields the casts in applyIdentity fill.
QSpinBox* spinBox(int maximum, int value) {
    auto* box = new QSpinBox;
    box->setRange(0, maximum);
    box->setValue(value);
    return box;
}

// One decimal place; applyFaults divides by 100, so 12.5 % becomes a probability of 0.125.
QDoubleSpinBox* percentBox() {
    auto* box = new QDoubleSpinBox;
    box->setRange(0.0, 100.0);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" %"));
    return box;
}

// The -1 case shows as "none yet", and any byte other than ACK or NAK shows as two hex digits; for
// example, 5 gives "0x05".
QString replyName(int reply) {
    switch (reply) {
        case -1:
            return QStringLiteral("none yet");
        case ZelmarkEmulator::Ack:
            return QStringLiteral("ACK");
        case ZelmarkEmulator::Nak:
            return QStringLiteral("NAK");
        default:
            return QStringLiteral("0x%1").arg(reply, 2, 16, QLatin1Char('0'));
    }
}

}  // namespace

VirtualDevicePanel::VirtualDevicePanel(VirtualZelmark& device, QWidget* parent)
    : QWidget(parent, Qt::Tool), device_(device) {
    setWindowTitle(QStringLiteral("Virtual Zelmark"));
    auto* layout = new QVBoxLayout(this);

    cable_ = new QCheckBox(QStringLiteral("USB cable plugged in"));
    cable_->setObjectName("cable");
    // Starts from the device's own state, so the first toggled signal is a real change of the
    // cable.
    cable_->setChecked(device_.plugged());
    layout->addWidget(cable_);
    // refresh keeps the box in step when the device's plug state changes otherwise, blocking
    // signals so that this handler is not run again.
    connect(cable_, &QCheckBox::toggled, this, [this](bool in) {
        if (in) {
            device_.plug();
        } else {
            device_.unplug();
        }
    });

    auto* identity = new QGroupBox(QStringLiteral("Device"));
    auto* form = new QFormLayout(identity);
    preset_ = new QComboBox;
    preset_->setObjectName("preset");
    // The items are added before currentTextChanged is connected below, so the first addItem,
    // which makes that item current, does not apply a preset over the device's identity.
    for (const std::string& name : presetNames()) {
        preset_->addItem(QString::fromStdString(name));
    }
    const ZelmarkIdentity& id = device_.device().identity;
    // The boxes take the device's identity before their valueChanged signals are connected, so
    // filling them writes nothing back.
    model_ = spinBox(65535, id.model);
    model_->setObjectName("model");
    serial_ = spinBox(65535, id.serial);
    currentVersion_ = spinBox(65535, id.currentVersion);
    currentVersion_->setObjectName("currentVersion");
    submodel_ = spinBox(255, id.submodel);
    updaterVersion_ = spinBox(255, id.updaterVersion);
    form->addRow(QStringLiteral("Preset:"), preset_);
    form->addRow(QStringLiteral("Model:"), model_);
    form->addRow(QStringLiteral("Serial number:"), serial_);
    form->addRow(QStringLiteral("Current version:"), currentVersion_);
    form->addRow(QStringLiteral("Submodel:"), submodel_);
    form->addRow(QStringLiteral("Updater version:"), updaterVersion_);
    layout->addWidget(identity);
    connect(preset_, &QComboBox::currentTextChanged, this, &VirtualDevicePanel::applyPreset);
    // A change in any one box rewrites all five identity fields from the five boxes.
    for (QSpinBox* box : {model_, serial_, currentVersion_, submodel_, updaterVersion_}) {
        connect(box, &QSpinBox::valueChanged, this, &VirtualDevicePanel::applyIdentity);
    }

    auto* faults = new QGroupBox(QStringLiteral("Faults"));
    auto* faultForm = new QFormLayout(faults);
    nakPercent_ = percentBox();
    nakPercent_->setObjectName("nakRate");
    lostPercent_ = percentBox();
    lostPercent_->setObjectName("lostReplies");
    // 0 is shown as "never"; applyFaults passes the value unchanged into faults.unplugAtFrame.
    unplugAtFrame_ = spinBox(92, 0);
    unplugAtFrame_->setObjectName("unplugAtBlock");
    unplugAtFrame_->setSpecialValueText(QStringLiteral("never"));
    // 0 is shown as "whole"; a size n above 0 makes applyFaults hand the reply over as 64 pieces
    // of n bytes.
    replyPieces_ = spinBox(64, 0);
    replyPieces_->setObjectName("replyPieces");
    replyPieces_->setSpecialValueText(QStringLiteral("whole"));
    replyPieces_->setSuffix(QStringLiteral(" bytes"));
    // The device keeps microseconds and the box shows whole milliseconds; for example, 25400 us
    // shows as 25 ms.
    programmingMs_ = spinBox(1000, static_cast<int>(device_.device().timing.programmingUs / 1000));
    programmingMs_->setSuffix(QStringLiteral(" ms"));
    faultForm->addRow(QStringLiteral("NAK rate:"), nakPercent_);
    faultForm->addRow(QStringLiteral("Lost replies:"), lostPercent_);
    faultForm->addRow(QStringLiteral("Unplug at block:"), unplugAtFrame_);
    faultForm->addRow(QStringLiteral("Reply in pieces of:"), replyPieces_);
    faultForm->addRow(QStringLiteral("Programming time:"), programmingMs_);
    layout->addWidget(faults);
    // The fault boxes are not read from the device, so the device keeps its own faults until one
    // box changes; then all five fault settings are written at once, the programming time
    // included.
    connect(nakPercent_, &QDoubleSpinBox::valueChanged, this, &VirtualDevicePanel::applyFaults);
    connect(lostPercent_, &QDoubleSpinBox::valueChanged, this, &VirtualDevicePanel::applyFaults);
    connect(unplugAtFrame_, &QSpinBox::valueChanged, this, &VirtualDevicePanel::applyFaults);
    connect(replyPieces_, &QSpinBox::valueChanged, this, &VirtualDevicePanel::applyFaults);
    connect(programmingMs_, &QSpinBox::valueChanged, this, &VirtualDevicePanel::applyFaults);

    auto* live = new QGroupBox(QStringLiteral("What the device does"));
    auto* liveForm = new QFormLayout(live);
    mode_ = new QLabel;
    blocks_ = new QLabel;
    blocks_->setObjectName("blocksProgrammed");
    lastReply_ = new QLabel;
    lastReply_->setObjectName("lastReply");
    counts_ = new QLabel;
    liveForm->addRow(QStringLiteral("Mode:"), mode_);
    liveForm->addRow(QStringLiteral("Blocks programmed:"), blocks_);
    liveForm->addRow(QStringLiteral("Last reply:"), lastReply_);
    liveForm->addRow(QStringLiteral("Frames / NAKs:"), counts_);
    layout->addWidget(live);

    // The timer is parented to the panel and ends with it; 100 ms gives ten updates a second.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VirtualDevicePanel::refresh);
    timer->start(100);
    // Called once now, so the labels are filled before the first tick.
    refresh();
}

void VirtualDevicePanel::closeEvent(QCloseEvent* event) {
    QWidget* window = parentWidget();
    // With no parent, or a parent already hidden, the close goes ahead normally; this ends the
    // round trip once the window closes the panel in turn.
    if (window && window->isVisible()) {
        event->ignore();  // the panel goes with the window, which may first finish a transfer
        window->close();
        return;
    }
    QWidget::closeEvent(event);
}

void VirtualDevicePanel::applyPreset(const QString& name) {
    // A name that presetIdentity does not know changes nothing.
    if (const auto identity = presetIdentity(name.toStdString())) {
        for (auto [box, value] : {std::pair{model_, int(identity->model)},
                                  {serial_, int(identity->serial)},
                                  {currentVersion_, int(identity->currentVersion)},
                                  {submodel_, int(identity->submodel)},
                                  {updaterVersion_, int(identity->updaterVersion)}}) {
            // Each setValue that changes a box already runs applyIdentity, with some boxes still
            // holding old values.
            box->setValue(value);
        }
        // This call ensures the device gets the whole preset even when no box changed, for example
        // when the preset equals the shown identity.
        applyIdentity();
    }
}

void VirtualDevicePanel::applyIdentity() {
    // The five values fill ZelmarkIdentity's members in declaration order; the box ranges keep
    // each cast within its field.
    device_.device().identity = {static_cast<std::uint16_t>(model_->value()),
                                 static_cast<std::uint16_t>(serial_->value()),
                                 static_cast<std::uint16_t>(currentVersion_->value()),
                                 static_cast<std::uint8_t>(submodel_->value()),
                                 static_cast<std::uint8_t>(updaterVersion_->value())};
}

void VirtualDevicePanel::applyFaults() {
    TransferFaults& faults = device_.device().faults;
    faults.nak.probability = nakPercent_->value() / 100.0;
    faults.lostReply.probability = lostPercent_->value() / 100.0;
    faults.unplugAtFrame = static_cast<unsigned>(unplugAtFrame_->value());
    // The information reply handed over in small pieces, a few milliseconds apart, as a USB
    // serial bridge may deliver it.
    InfoReplyShape& reply = device_.device().infoReply;
    // "whole" (0) gives an empty list; for example, 8 gives 64 entries of 8 bytes each.
    reply.splitSizes.assign(replyPieces_->value() > 0 ? 64 : 0,
                            static_cast<std::size_t>(replyPieces_->value()));
    // The pieces are 2000 us (2 ms) apart, whatever their size.
    reply.splitGapUs = 2000;
    // For example, 250 ms becomes 250000 us.
    device_.device().timing.programmingUs =
        static_cast<std::uint32_t>(programmingMs_->value()) * 1000;
}

void VirtualDevicePanel::refresh() {
    const EmulatorStats& stats = device_.device().stats();
    // The box is set only when it differs, with signals blocked, so this sync does not call plug
    // or unplug.
    if (cable_->isChecked() != device_.plugged()) {
        const QSignalBlocker quiet(cable_);
        cable_->setChecked(device_.plugged());
    }
    // The first matching test wins: a pulled cable hides update mode, and update mode hides an
    // open handle.
    mode_->setText(!device_.plugged() ? QStringLiteral("cable out")
                   : stats.updateMode ? QStringLiteral("update")
                   : device_.isOpen() ? QStringLiteral("answering")
                                      : QStringLiteral("idle"));
    // For example, "37 of 91", or "91 of 91, vectors" once the vector block is programmed.
    blocks_->setText(QStringLiteral("%1 of 91%2")
                         .arg(stats.blocksProgrammed)
                         .arg(stats.vectorsProgrammed ? QStringLiteral(", vectors") : QString()));
    lastReply_->setText(replyName(stats.lastReply));
    // For example, 120 frames with 3 NAKs shows "120 / 3".
    counts_->setText(QStringLiteral("%1 / %2").arg(stats.framesReceived).arg(stats.naks));
    // After a completed update the device starts its new program when its cable has been out:
    // its version is the new one from then on.
    if (const int version = device_.device().identity.currentVersion;
        currentVersion_->value() != version) {
        // The signal is blocked so that applyIdentity does not rewrite the identity from the boxes
        // in response.
        const QSignalBlocker quiet(currentVersion_);
        currentVersion_->setValue(version);
    }
}
