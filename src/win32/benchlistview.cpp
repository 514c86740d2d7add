/*
 * Shows one row per Zelmark in a report-style list view whose columns, row model and cell text are
 * kept in step by setColumns() and setRows(). drawn_ holds, at the same index as each list item,
 * the row model last written to it and whether that model is current. fitColumns() sizes the
 * columns from drawn_. customDraw() paints the tick box and the status bar from drawn_. notify()
 * turns list notifications into onToggle and onReadAgain calls, and ignores tick changes made
 * while setRows() is writing.
 */
#include "benchlistview.h"

// after windows.h, which it needs
#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "dpi.h"
#include "widetext.h"

namespace zelmark::win32 {

namespace {

// A fixed light green, drawn under the status text as the progress bar.
constexpr COLORREF BarColour = RGB(160, 220, 160);

// The wide buffer outlives the call because SendMessageW returns only after the list has copied
// the text.
void setCellText(HWND list, int item, int column, const std::string& text) {
    std::wstring wide = toWide(text);
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.pszText = wide.data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&cell));
}

// Measured in pixels with the list's own font. Callers add the padding.
int textWidth(HWND list, const std::string& text) {
    const std::wstring wide = toWide(text);
    return static_cast<int>(
        SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

}  // namespace

BenchListView::BenchListView(HWND parent, int id, HINSTANCE instance) {
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                                LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(INT_PTR{id}), instance,
                            nullptr);
    if (!list_) {
        throw std::runtime_error("the list of Zelmarks could not be created");
    }
    // With check boxes, state image 1 means unticked and 2 means ticked. setRows() and notify()
    // rely on these indices.
    const DWORD extended = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
}

void BenchListView::setColumns(const std::vector<std::string>& columns) {
    if (columns == columns_) {
        return;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::wstring caption = toWide(columns[i]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = caption.data();
        column.iSubItem = static_cast<int>(i);
        // Columns that already exist are only given a new caption. New ones start at width 0 and
        // get their width from fitColumns().
        if (i < columns_.size()) {
            SendMessageW(list_, LVM_SETCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        } else {
            column.mask |= LVCF_WIDTH;
            column.cx = 0;
            SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
    }
    columns_ = columns;
    fitColumns(dpi_);
}

void BenchListView::setRows(const std::vector<BenchRowModel>& rows) {
    // writing_ stays set until every tick is written, so notify() does not report these changes as
    // the user's.
    writing_ = true;
    bool cellsChanged = false;
    int count = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int item = static_cast<int>(i);
        const BenchRowModel& row = rows[i];
        if (item >= count) {
            LVITEMW inserted{};
            inserted.mask = LVIF_TEXT;
            inserted.iItem = item;
            inserted.pszText = const_cast<wchar_t*>(L"");
            SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&inserted));
            ++count;
            drawn_.push_back({row, false});
        } else if (drawn_[i].current && drawn_[i].row.id == row.id &&
                   drawn_[i].row.revision == row.revision) {
            continue;
        }
        const BenchRowModel& was = drawn_[i].row;
        // Only the columns that fitColumns() measures for cell text count here. A new or stale row
        // always counts.
        cellsChanged = cellsChanged || !drawn_[i].current || was.where != row.where ||
                       was.usbSerial != row.usbSerial || was.serial != row.serial ||
                       was.model != row.model || was.version != row.version ||
                       was.updater != row.updater;
        // Column 0 carries the accessible text for screen readers; on screen that cell is painted
        // as a tick box by drawTickCell().
        const std::string cells[] = {row.accessibleText, row.where,   row.usbSerial, row.serial,
                                     row.model,          row.version, row.updater,   row.status};
        for (int column = 0; column < static_cast<int>(std::size(cells)); ++column) {
            setCellText(list_, item, column, cells[column]);
        }
        LVITEMW tick{};
        tick.stateMask = LVIS_STATEIMAGEMASK;
        tick.state = INDEXTOSTATEIMAGEMASK(row.ticked ? 2 : 1);
        SendMessageW(list_, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&tick));
        drawn_[i] = {row, true};
        // The item is redrawn so the custom-drawn tick and status cells repaint.
        SendMessageW(list_, LVM_REDRAWITEMS, i, i);
    }
    while (count > static_cast<int>(rows.size())) {
        // Surplus items are removed from the end, keeping drawn_ the same length as the list.
        SendMessageW(list_, LVM_DELETEITEM, static_cast<WPARAM>(--count), 0);
        drawn_.pop_back();
        cellsChanged = true;
    }
    // The keyboard lands on a row: Space ticks the row that has the focus.
    if (count > 0 &&
        SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED) < 0) {
        LVITEMW focus{};
        focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        focus.state = LVIS_FOCUSED | LVIS_SELECTED;
        SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
    }
    writing_ = false;
    if (cellsChanged) {
        fitColumns(dpi_);
    }
}

// The DPI is stored even when there are no columns yet, so later calls from setColumns() and
// setRows() use it.
void BenchListView::fitColumns(unsigned dpi) {
    dpi_ = dpi;
    if (columns_.empty()) {
        return;
    }
    const int padding = scaled(16, dpi);
    const int tickBox = GetSystemMetrics(SM_CXMENUCHECK) + scaled(8, dpi);
    int used = 0;
    for (int column = 0; column < stateColumn(); ++column) {
        int width = textWidth(list_, columns_[static_cast<std::size_t>(column)]) + padding;
        if (column == 0) {
            width = std::max(width, tickBox + padding);
        } else {
            for (const Drawn& each : drawn_) {
                const BenchRowModel& r = each.row;
                const std::string* cells[] = {&r.where, &r.usbSerial, &r.serial,
                                              &r.model, &r.version,   &r.updater};
                // List columns 1 to 6 map to cells[0] to cells[5].
                width = std::max(width, textWidth(list_, *cells[column - 1]) + padding);
            }
        }
        SendMessageW(list_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width);
        used += width;
    }
    RECT client;
    GetClientRect(list_, &client);
    int state = textWidth(list_, columns_.back()) + padding;
    for (const Drawn& each : drawn_) {
        state = std::max(state, textWidth(list_, each.row.status) + padding);
    }
    // The state column fills whatever the other columns leave. With an 800-pixel client area and
    // 620 used, it is at least 180 pixels wide.
    state = std::max(state, static_cast<int>(client.right) - used);
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(stateColumn()), state);
}

std::optional<LRESULT> BenchListView::notify(const NMHDR& header) {
    // Returning nullopt lets the parent handle notifications from other windows.
    if (header.hwndFrom != list_) {
        return std::nullopt;
    }
    if (header.code == NM_CUSTOMDRAW) {
        return customDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
    }
    if (header.code == NM_DBLCLK) {
        // Double-clicking empty space gives item -1, which readAgain() ignores.
        readAgain(reinterpret_cast<const NMITEMACTIVATE&>(header).iItem);
        return 0;
    }
    if (header.code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_F5) {
        readAgain(static_cast<int>(
            SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
        return 0;
    }
    if (header.code == LVN_ITEMCHANGED && !writing_) {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        const UINT tick = change.uNewState & LVIS_STATEIMAGEMASK;
        // Only a real change of state image on a known row counts, which excludes the zero image
        // seen while an item is being inserted.
        if ((change.uChanged & LVIF_STATE) && tick != 0 &&
            tick != (change.uOldState & LVIS_STATEIMAGEMASK) && change.iItem >= 0 &&
            static_cast<std::size_t>(change.iItem) < drawn_.size()) {
            Drawn& drawn = drawn_[static_cast<std::size_t>(change.iItem)];
            const bool ticked = tick == INDEXTOSTATEIMAGEMASK(2);
            if (ticked != drawn.row.ticked) {
                // The model decides: the tick is written again from it.
                drawn.current = false;
                if (onToggle) {
                    onToggle(static_cast<std::size_t>(change.iItem));
                }
            }
        }
        return 0;
    }
    return std::nullopt;
}

void BenchListView::readAgain(int item) {
    // Nothing happens when the item is out of range, the row cannot be read again or no callback
    // is set.
    if (item >= 0 && static_cast<std::size_t>(item) < drawn_.size() &&
        drawn_[static_cast<std::size_t>(item)].row.canReadAgain && onReadAgain) {
        onReadAgain(static_cast<std::size_t>(item));
    }
}

RECT BenchListView::cellRect(int item, int column) const {
    RECT rect{};
    // LVM_GETSUBITEMRECT takes the subitem index in top and the part to measure in left.
    rect.top = column;
    rect.left = LVIR_BOUNDS;
    SendMessageW(list_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(&rect));
    if (column == 0) {
        // The first column's bounds are the whole row's.
        rect.right = rect.left + static_cast<int>(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0));
    }
    return rect;
}

// The cell's background as the list draws the others of its row: the selected row in the
// highlight colour while the list has the keyboard focus, greyed while it has not.
int BenchListView::background(int item) const {
    const bool isSelected =
        (SendMessageW(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_SELECTED) &
         LVIS_SELECTED) != 0;
    if (!isSelected) {
        // These are system colour indices, turned into brushes with GetSysColorBrush by the
        // callers.
        return COLOR_WINDOW;
    }
    return GetFocus() == list_ ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
}

LRESULT BenchListView::customDraw(NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            // Asking for item and then subitem notifications lets the tick column and the state
            // column be painted per cell.
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            const auto item = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
            if (item >= drawn_.size()) {
                // A row the list has but drawn_ does not yet know is left to default drawing.
                return CDRF_DODEFAULT;
            }
            if (draw.iSubItem == 0) {
                drawTickCell(draw, drawn_[item].row);
                return CDRF_SKIPDEFAULT;
            }
            if (draw.iSubItem == stateColumn()) {
                drawStateCell(draw, drawn_[item].row);
                return CDRF_SKIPDEFAULT;
            }
            return CDRF_DODEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

// The tick box alone, greyed where the row's tick is not the user's to change.
void BenchListView::drawTickCell(NMLVCUSTOMDRAW& draw, const BenchRowModel& row) {
    const int item = static_cast<int>(draw.nmcd.dwItemSpec);
    const RECT cell = cellRect(item, 0);
    FillRect(draw.nmcd.hdc, &cell, GetSysColorBrush(background(item)));
    // The box is at most 13 scaled pixels and at least 2 pixels shorter than the row, so it stays
    // inside short rows. It is centred vertically, 4 scaled pixels in from the left.
    const int side = std::min<int>(scaled(13, dpi_), cell.bottom - cell.top - 2);
    RECT box{cell.left + scaled(4, dpi_), (cell.top + cell.bottom - side) / 2, 0, 0};
    box.right = box.left + side;
    box.bottom = box.top + side;
    FillRect(draw.nmcd.hdc, &box, GetSysColorBrush(COLOR_WINDOW));
    DrawFrameControl(draw.nmcd.hdc, &box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | DFCS_FLAT | (row.ticked ? DFCS_CHECKED : 0) |
                         (row.tickable ? 0 : DFCS_INACTIVE));
}

// The state's text in its colour, over a bar as long as the part of the image acknowledged.
void BenchListView::drawStateCell(NMLVCUSTOMDRAW& draw, const BenchRowModel& row) {
    const int item = static_cast<int>(draw.nmcd.dwItemSpec);
    HDC dc = draw.nmcd.hdc;
    const RECT cell = cellRect(item, stateColumn());
    const bool highlighted = background(item) == COLOR_HIGHLIGHT;
    FillRect(dc, &cell, GetSysColorBrush(background(item)));
    // A progressEnd of zero means no bar is drawn, which also keeps MulDiv from dividing by zero.
    if (row.progressShown && row.progressEnd > 0) {
        RECT bar = cell;
        InflateRect(&bar, -scaled(2, dpi_), -1);
        FrameRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
        InflateRect(&bar, -1, -1);
        const unsigned done = std::min(row.progress, row.progressEnd);
        // The fill is proportional to progress. With a 200-pixel inner width and 30 of 120 done,
        // it is 50 pixels wide. Progress above progressEnd is clamped so the bar stays inside its
        // frame.
        bar.right = bar.left + MulDiv(bar.right - bar.left, static_cast<int>(done),
                                      static_cast<int>(row.progressEnd));
        HBRUSH fill = CreateSolidBrush(BarColour);
        FillRect(dc, &bar, fill);
        // The brush is created and deleted on every paint, so no GDI object is kept between
        // paints.
        DeleteObject(fill);
    }
    COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
    if (row.statusColour) {
        colour = RGB(row.statusColour->red, row.statusColour->green, row.statusColour->blue);
    }
    // Highlight text colour is used only without a bar, so text over the light bar keeps its
    // status colour.
    if (highlighted && !row.progressShown) {
        colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    RECT text = cell;
    InflateRect(&text, -scaled(6, dpi_), 0);
    const std::wstring status = toWide(row.status);
    // DT_NOPREFIX shows an ampersand literally, and overlong status text ends in an ellipsis.
    DrawTextW(dc, status.c_str(), static_cast<int>(status.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace zelmark::win32
