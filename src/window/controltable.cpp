/*
 * Holds the design's control table as one constexpr array indexed by Control. Repeated kinds
 * (group boxes, step labels, caption labels, value labels, flag buttons) are built by helper
 * functions, and the two odd rows are written out in full. Compile-time checks pin each row to its
 * enumerator's index and allow exactly one default button. That is why design() can index directly
 * and defaultButton() can dereference its search result. tabOrder() derives the Tab sequence from
 * the rows' tabOrder fields.
 */
#include "controls.h"

#include <algorithm>

namespace zelmark {

namespace {

using enum Control;

// A group box keeps its tabOrder value, but tabOrder() leaves group boxes out, so it never takes
// part in Tab.
constexpr ControlDesign group(Control id, const char* name, int left, int top, int width,
                              int height, int tabOrder, const char* caption = "") {
    return {.id = id,
            .name = name,
            .kind = ControlKind::GroupBox,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .tabOrder = tabOrder,
            .caption = caption};
}

// A step label: 16 pixels, sizes itself to its caption, greyed until the wizard lights it.
constexpr ControlDesign stepLabel(Control id, const char* name, int top) {
    // Step labels are placed in OrderBox at tops 16, 40, 64, 88, 112 and 136, 24 pixels apart for
    // 20-pixel-high rows.
    return {.id = id,
            .name = name,
            .kind = ControlKind::Label,
            .parent = OrderBox,
            .left = 16,
            .top = top,
            .width = 200,
            .height = 20,
            .fontPixels = 16,
            .autoSize = true,
            .enabled = false};
}

// A caption label of the two boxes: sizes itself to its caption.
constexpr ControlDesign captionLabel(Control id, const char* name, Control box, int top, int width,
                                     const char* caption, bool visible = true) {
    return {.id = id,
            .name = name,
            .kind = ControlKind::Label,
            .parent = box,
            .left = 10,
            .top = top,
            .width = width,
            .height = 13,
            .autoSize = true,
            .caption = caption,
            .visible = visible};
}

// A value label: right-aligned, fixed size, ending 168 pixels from its box's left edge.
constexpr ControlDesign valueLabel(Control id, const char* name, Control box, int left, int top) {
    // The width keeps every right edge at 168. For example, left 98 gives width 70, left 72 (Lap2)
    // gives 96, and left 48 (SW3) gives 120.
    return {.id = id,
            .name = name,
            .kind = ControlKind::Label,
            .parent = box,
            .left = left,
            .top = top,
            .width = 168 - left,
            .height = 13,
            .alignment = Alignment::Right};
}

// Flag buttons have no parent, so they are direct children of the window. They share left edge 352
// and are stacked at tops 416, 448 and 480, 32 pixels apart for 25-pixel-high buttons, beside
// GoBtn's 89-pixel height.
constexpr ControlDesign flagButton(Control id, const char* name, int top, int tabOrder, Flag flag,
                                   bool enabled = true) {
    return {.id = id,
            .name = name,
            .kind = ControlKind::FlagButton,
            .left = 352,
            .top = top,
            .width = 41,
            .height = 25,
            .tabOrder = tabOrder,
            .enabled = enabled,
            .flag = flag};
}

// Rows must follow the enum's declaration order, because each row is looked up by its Control
// value. Group boxes hold tab orders 0, 2, 3 and 4, and labels hold -1. So tabOrder() yields GoBtn
// (1), UKBtn (5), DKBtn (6) and GBtn (7).
constexpr std::array<ControlDesign, ControlCount> Table = {{
    group(OrderBox, "OrderBox", 16, 16, 377, 161, 0),
    {.id = GoBtn,
     .name = "GoBtn",
     .kind = ControlKind::Button,
     .left = 16,
     .top = 416,
     .width = 313,
     .height = 89,
     .fontPixels = 32,
     .bold = true,
     .tabOrder = 1,
     .isDefault = true,
     .caption = "Start",
     .enabled = false},
    stepLabel(Step1, "Step1", 16),
    stepLabel(Step2, "Step2", 40),
    stepLabel(Step5, "Step5", 64),
    stepLabel(Step6, "Step6", 88),
    group(ExplanationBox, "ExplanationBox", 16, 192, 377, 97, 2),
    {.id = Comment,
     .name = "Comment",
     .kind = ControlKind::Label,
     .parent = ExplanationBox,
     .left = 16,
     .top = 16,
     .width = 345,
     .height = 73,
     .wordWrap = true},
    stepLabel(Step7, "Step7", 112),
    stepLabel(Step8, "Step8", 136),
    group(GroupBox3, "GroupBox3", 16, 304, 180, 97, 3, "Zelmark"),
    group(SoftwareBox, "SoftwareBox", 213, 304, 180, 97, 4),
    valueLabel(SW1, "SW1", SoftwareBox, 98, 16),
    valueLabel(SW2, "SW2", SoftwareBox, 98, 32),
    valueLabel(SW3, "SW3", SoftwareBox, 48, 64),
    valueLabel(Lap1, "Lap1", GroupBox3, 98, 16),
    valueLabel(Lap2, "Lap2", GroupBox3, 72, 32),
    valueLabel(SW4, "SW4", SoftwareBox, 98, 80),
    valueLabel(Lap3, "Lap3", GroupBox3, 98, 48),
    valueLabel(Lap4, "Lap4", GroupBox3, 98, 64),
    captionLabel(Label1, "Label1", SoftwareBox, 64, 34, "Target:"),
    captionLabel(Label2, "Label2", SoftwareBox, 16, 32, "Model:"),
    captionLabel(Label3, "Label3", SoftwareBox, 32, 63, "Main version:"),
    captionLabel(Label4, "Label4", SoftwareBox, 80, 31, "Sent:"),
    valueLabel(Lap6, "Lap6", GroupBox3, 98, 80),
    flagButton(UKBtn, "UKBtn", 416, 5, Flag::UnitedKingdom),
    flagButton(DKBtn, "DKBtn", 448, 6, Flag::Denmark),
    flagButton(GBtn, "GBtn", 480, 7, Flag::Germany, false),  // no German texts: never enabled
    captionLabel(Label6, "Label6", SoftwareBox, 48, 68, "Main firmware:"),
    valueLabel(SW6, "SW6", SoftwareBox, 98, 48),
    captionLabel(Lap10, "Lap10", GroupBox3, 16, 33, "Status:"),
    captionLabel(Lap11, "Lap11", GroupBox3, 32, 32, "Model:", false),
    captionLabel(Lap12, "Lap12", GroupBox3, 48, 67, "Serial number:", false),
    captionLabel(Lap13, "Lap13", GroupBox3, 64, 74, "Current version:", false),
    captionLabel(Lap15, "Lap15", GroupBox3, 80, 76, "Current updater:", false),
}};

// Runs only inside the static_assert below. A row at the wrong index, such as two swapped rows,
// stops the build.
constexpr bool inDeclarationOrder() {
    for (std::size_t i = 0; i < Table.size(); ++i) {
        if (static_cast<std::size_t>(Table[i].id) != i) {
            return false;
        }
    }
    return true;
}
// With these two checks, a table that breaks either rule fails to compile instead of misbehaving
// at run time.
static_assert(inDeclarationOrder(), "the table is indexed by Control");
static_assert(std::ranges::count_if(Table, &ControlDesign::isDefault) == 1,
              "the window has one default button");

}  // namespace

const std::array<ControlDesign, ControlCount>& controlTable() {
    return Table;
}

// The id must be one of the 35 enumerators. Its numeric value is its row, as checked above.
const ControlDesign& design(Control id) {
    return Table[static_cast<std::size_t>(id)];
}

std::vector<Control> tabOrder() {
    std::vector<const ControlDesign*> tabbed;
    for (const ControlDesign& d : Table) {
        if (d.tabOrder >= 0 && d.kind != ControlKind::GroupBox) {
            tabbed.push_back(&d);
        }
    }
    // The sort is not stable, but the buttons' tab orders are all distinct here, so the result is
    // fully determined.
    std::ranges::sort(tabbed, {}, &ControlDesign::tabOrder);
    std::vector<Control> order;
    for (const ControlDesign* d : tabbed) {
        order.push_back(d->id);
    }
    return order;
}

// The search always finds a row, because the static_assert guarantees exactly one default button
// (GoBtn).
Control defaultButton() {
    const auto found = std::ranges::find_if(Table, &ControlDesign::isDefault);
    return found->id;
}

}  // namespace zelmark
