#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "windowmodel.h"

// What the service bench window shows, decided by its core and drawn by a toolkit: a row per
// Zelmark, the buttons, the summary, and a question waiting for the user's answer. Texts are UTF-8.
namespace zelmark {

struct BenchRowModel {
    std::size_t id = 0;  // the device's number on the bench: stays with it while rows come and go
    // The cells, in the order of BenchWindowModel::columns after the tick box.
    std::string where;
    std::string usbSerial;
    std::string serial;
    std::string model;
    std::string version;
    std::string updater;
    std::string status;  // the verdict, how far the update is, or how it ended
    std::optional<Rgb> statusColour;
    bool ticked = false;
    bool tickable = false;  // a device that fits and is not on its road: the user may leave it out
    bool progressShown = false;
    unsigned progress = 0;  // frames acknowledged, of progressEnd
    unsigned progressEnd = 0;
    bool canReadAgain = false;
    // The whole row as a screen reader says it, its state included.
    std::string accessibleText;
    // Counts the row's changes: a window redraws a row whose revision it has not drawn.
    unsigned revision = 0;
};

struct BenchQuestion {
    enum class Kind { Update, Stop, Close };
    Kind kind = Kind::Update;
    std::string text;
    std::string yes;
    std::string no;
};

struct BenchWindowModel {
    std::string caption;
    std::vector<std::string> columns;  // the tick box's column first
    std::vector<BenchRowModel> rows;
    std::string looking;       // "4 Zelmarks attached", or that none is
    ControlState update;       // "Update the 3 Zelmarks that fit"
    std::string whyNotUpdate;  // what keeps the update button from starting; empty: nothing
    ControlState stop;
    // Reads the chosen row's device again: enabled for a row whose canReadAgain says so.
    ControlState readAgain;
    ControlState verify;  // the option to read each device's new version once reconnected
    bool verifyChecked = false;
    ControlState copySummary;
    ControlState openRecords;
    ControlState danish;  // the flags
    ControlState english;
    std::string summary;  // "2 of 4 updated." once a round has ended
    std::optional<BenchQuestion> question;
    bool closeRequested = false;
    // Counts changes outside the rows.
    unsigned revision = 0;
};

}  // namespace zelmark
