#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "benchwindowmodel.h"

// The service bench window's list of Zelmarks: a report view with a tick box per row, the model's
// columns, and the state column drawn with the row's progress as a bar behind its text. A row is
// written again only when its revision differs from the one drawn. The tick column's item text is
// the row as a screen reader says it (its state included); the column draws the tick box alone.
namespace zelmark::win32 {

class BenchListView {
public:
    BenchListView(HWND parent, int id, HINSTANCE instance);
    HWND handle() const { return list_; }

    // The user ticked or unticked a row (mouse or Space): its place in the model.
    std::function<void(std::size_t row)> onToggle;
    // The user asked for a row to be read again (a double click on it, or F5 on the row with the
    // focus), where the model lets it be.
    std::function<void(std::size_t row)> onReadAgain;

    void setColumns(const std::vector<std::string>& columns);
    void setRows(const std::vector<BenchRowModel>& rows);
    // The columns' widths for the list's width and the DPI: each fits its texts, the state column
    // takes the rest.
    void fitColumns(unsigned dpi);
    // A notification from the list (WM_NOTIFY); a result when it was handled here.
    std::optional<LRESULT> notify(const NMHDR& header);

private:
    LRESULT customDraw(NMLVCUSTOMDRAW& draw);
    void readAgain(int item);
    void drawTickCell(NMLVCUSTOMDRAW& draw, const BenchRowModel& row);
    void drawStateCell(NMLVCUSTOMDRAW& draw, const BenchRowModel& row);
    RECT cellRect(int item, int column) const;
    int background(int item) const;  // a system colour's index
    int stateColumn() const { return static_cast<int>(columns_.size()) - 1; }

    HWND list_ = nullptr;
    unsigned dpi_ = 96;
    std::vector<std::string> columns_;
    struct Drawn {
        BenchRowModel row;
        bool current = true;  // false: the list's tick may differ from the model's
    };
    std::vector<Drawn> drawn_;
    bool writing_ = false;  // ticks set from the model are no user's
};

}  // namespace zelmark::win32
