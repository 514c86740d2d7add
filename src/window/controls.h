#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The window's controls as the design lays them out: every window (Qt on Linux, Win32 on
// Windows) builds itself from this table, and the window core keeps the state of each control by
// the same names.
namespace zelmark {

// In the order the window declares them; Timer1 is not a control that is drawn.
enum class Control : std::uint8_t {
    OrderBox,
    GoBtn,
    Step1,
    Step2,
    Step5,
    Step6,
    ExplanationBox,
    Comment,
    Step7,
    Step8,
    GroupBox3,
    SoftwareBox,
    SW1,
    SW2,
    SW3,
    Lap1,
    Lap2,
    SW4,
    Lap3,
    Lap4,
    Label1,
    Label2,
    Label3,
    Label4,
    Lap6,
    UKBtn,
    DKBtn,
    GBtn,
    Label6,
    SW6,
    Lap10,
    Lap11,
    Lap12,
    Lap13,
    Lap15,
};
inline constexpr std::size_t ControlCount = 35;

enum class ControlKind : std::uint8_t { GroupBox, Button, FlagButton, Label };
enum class Alignment : std::uint8_t { Left, Right };
enum class Flag : std::uint8_t { None, UnitedKingdom, Denmark, Germany };

// The window itself.
inline constexpr int ClientWidth = 411;
inline constexpr int ClientHeight = 515;
inline constexpr int WindowFontPixels = 11;
inline constexpr const char* DesignFontFamily = "MS Sans Serif";
inline constexpr int DesignDpi = 96;
inline constexpr std::uint32_t PresenceIntervalMs = 1000;  // Timer1

// One control of the design. A row of the table names the fields it sets; the others keep the
// values given here.
struct ControlDesign {
    Control id;
    const char* name;
    ControlKind kind;
    std::optional<Control> parent = std::nullopt;  // none: a direct child of the window
    int left = 0, top = 0, width = 0, height = 0;  // pixels at 96 dpi, in the parent's client area
    int fontPixels = WindowFontPixels;             // character height
    bool bold = false;
    Alignment alignment = Alignment::Left;
    bool autoSize = false;  // sizes itself to its caption
    bool wordWrap = false;
    int tabOrder = -1;  // among the window's direct children; -1 for none
    // The window's default button: Enter presses it unless another button has the keyboard focus.
    bool isDefault = false;
    const char* caption = "";
    bool enabled = true;
    bool visible = true;
    Flag flag = Flag::None;  // the picture of a flag button
};

const std::array<ControlDesign, ControlCount>& controlTable();
const ControlDesign& design(Control id);
// The controls that Tab moves between, in that order: the window's direct children with a place
// in the design's tab order that take the keyboard focus (a group box does not).
std::vector<Control> tabOrder();
// The window's default button.
Control defaultButton();

}  // namespace zelmark
