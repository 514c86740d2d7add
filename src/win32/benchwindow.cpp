/*
 * Renders the bench core's model in a Win32 top-level window and feeds the user's actions back to
 * the core. Every path into the core ends in render: a button through command, a tick or double
 * click from the list, the timer's pump, a question's answer, a close request. render writes only
 * what changed, lays the controls out again when a caption changed, and posts the core's question
 * to be asked later. Layout works from the bottom of the client area up, and the window's minimum
 * size grows with its captions' measured widths.
 */
#include "benchwindow.h"

// after windows.h, which they need
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "benchcontrolids.h"
#include "designfont.h"
#include "dpi.h"
#include "widetext.h"
#include "words.h"

namespace zelmark::win32 {

using namespace bench;

namespace {

// The core is pumped twenty times a second, and each pump is followed by a render.
constexpr UINT_PTR PumpTimerId = 1;
constexpr UINT PumpEveryMs = 50;
// Posted to itself: the core's question is asked once the message that raised it has returned.
constexpr UINT AskMessage = WM_APP + 1;
// A tick the model turned back: written again once the list's notification has returned.
constexpr UINT RenderMessage = WM_APP + 2;

constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD WindowExStyle = WS_EX_CONTROLPARENT;

// The window's size at 96 dpi when it opens, unless its controls need more.
constexpr int OpeningWidth = 780;
constexpr int OpeningHeight = 440;
constexpr int ListMinimumHeight = 120;

// Pixel sizes for one DPI and font. checkBox is the room the tick box takes beside the verify
// option's caption; minimumClient and layout both add it to that caption's width.
struct Metrics {
    int margin, gap, line, buttonHeight, checkHeight, buttonPadding, buttonMinimum, checkBox;
};

// Spacing is scaled from its 96-dpi value, but the line, button and check heights grow from the
// font's text height, so a larger font gets taller rows.
Metrics metrics(unsigned dpi, int textHeight) {
    return {scaled(10, dpi),
            scaled(6, dpi),
            textHeight + scaled(2, dpi),
            textHeight + scaled(12, dpi),
            textHeight + scaled(6, dpi),
            scaled(24, dpi),
            scaled(75, dpi),
            scaled(13, dpi) + scaled(8, dpi)};
}

// The font's full line height. The font is selected into the window's device context to measure
// it, and the previous object is put back before the context is released.
int textHeightOf(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metric{};
    GetTextMetricsW(dc, &metric);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return metric.tmHeight;
}

}  // namespace

BenchWindow::BenchWindow(BenchWindowCore::Settings settings, HINSTANCE instance)
    : TopLevelWindow(instance, {.className = WindowClassName,
                                .style = WindowStyle,
                                .exStyle = WindowExStyle,
                                .width = OpeningWidth,
                                .height = OpeningHeight}),
      core_(std::move(settings)) {
    // Order matters: the controls must exist before applyDpi sends them the font, and render must
    // store their captions before minimumClient can measure them.
    createControls();
    applyDpi();
    render();
    const SIZE minimum = minimumClient();
    SIZE client{std::max<LONG>(scaled(OpeningWidth, dpi()), minimum.cx),
                std::max<LONG>(scaled(OpeningHeight, dpi()), minimum.cy)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    SIZE frame = frameSize(client.cx, client.cy, WindowStyle, WindowExStyle, dpi());
    const SIZE minimumFrame = frameSize(minimum.cx, minimum.cy, WindowStyle, WindowExStyle, dpi());
    // Clamped to the work area but never below the minimum frame. For example, a 1300-pixel frame
    // on a 1200-pixel work area becomes 1200, unless the minimum frame is wider.
    frame.cx =
        std::max(minimumFrame.cx, std::min(frame.cx, monitor.rcWork.right - monitor.rcWork.left));
    frame.cy =
        std::max(minimumFrame.cy, std::min(frame.cy, monitor.rcWork.bottom - monitor.rcWork.top));
    SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
    SetTimer(window_, PumpTimerId, PumpEveryMs, nullptr);
}

// The window and its controls go first, so the font is deleted only after nothing uses it. The
// base destructor's own destroyWindow then finds no window left.
BenchWindow::~BenchWindow() {
    destroyWindow();
    if (font_) {
        DeleteObject(font_);
    }
}

// The controls in their tab order: the list, the buttons, the option, the languages.
void BenchWindow::createControls() {
    // The handle is not kept: every control is found again by its id through GetDlgItem.
    const auto make = [&](const wchar_t* windowClass, int id, DWORD style) {
        HWND hwnd =
            CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(INT_PTR{id}), instance(), nullptr);
        if (!hwnd) {
            throw std::runtime_error("a control of the window could not be created");
        }
    };
    const DWORD label = SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    make(L"STATIC", LookingId, label);
    list_ = std::make_unique<BenchListView>(window_, ListId, instance());
    // The core takes the toggle at once, but rendering is posted: the toggle arrives inside the
    // list's own notification.
    list_->onToggle = [this](std::size_t row) {
        core_.toggle(row);
        PostMessageW(window_, RenderMessage, 0, 0);
    };
    list_->onReadAgain = [this](std::size_t row) {
        core_.readAgain(row);
        PostMessageW(window_, RenderMessage, 0, 0);
    };
    make(L"STATIC", WhyNotId, label);
    make(L"STATIC", SummaryId, label);
    make(L"BUTTON", UpdateId, WS_TABSTOP | BS_DEFPUSHBUTTON);
    make(L"BUTTON", StopId, WS_TABSTOP | BS_PUSHBUTTON);
    make(L"BUTTON", VerifyId, WS_TABSTOP | BS_AUTOCHECKBOX);
    make(L"BUTTON", CopySummaryId, WS_TABSTOP | BS_PUSHBUTTON);
    make(L"BUTTON", OpenRecordsId, WS_TABSTOP | BS_PUSHBUTTON);
    make(L"BUTTON", DanishId, WS_TABSTOP | BS_PUSHBUTTON);
    make(L"BUTTON", EnglishId, WS_TABSTOP | BS_PUSHBUTTON);
}

void BenchWindow::applyDpi() {
    // The new font is set on every control from FirstId to LastId before the old one is deleted,
    // so no control keeps a deleted font.
    HFONT old = font_;
    font_ = createDesignFont(scaled(WindowFontPixels, dpi()), false);
    for (int id = FirstId; id <= LastId; ++id) {
        SendMessageW(control(id), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    if (old) {
        DeleteObject(old);
    }
    list_->fitColumns(dpi());
    layoutDue_ = true;
}

// The caption's width in the window's font.
int BenchWindow::captionWidth(int id) const {
    // A control with no caption yet, or an empty one, measures 0, so its button takes the minimum
    // width.
    const auto shown = shownTexts_.find(id);
    if (shown == shownTexts_.end() || shown->second.empty()) {
        return 0;
    }
    const std::wstring text = toWide(shown->second);
    HDC dc = GetDC(window_);
    HGDIOBJ previous = SelectObject(dc, font_);
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(window_, dc);
    return extent.right;
}

SIZE BenchWindow::minimumClient() const {
    const Metrics m = metrics(dpi(), textHeightOf(window_, font_));
    const auto button = [&](int id) {
        return std::max(m.buttonMinimum, captionWidth(id) + m.buttonPadding);
    };
    // The label width is the widest of the three lines and of the verify caption with its tick
    // box. The second row keeps at least three gaps between the records button and the language
    // buttons, which layout pins to the right edge.
    const int labels = std::max({captionWidth(LookingId), captionWidth(WhyNotId),
                                 captionWidth(SummaryId), captionWidth(VerifyId) + m.checkBox});
    const int firstRow = button(UpdateId) + m.gap + button(StopId);
    const int secondRow = button(CopySummaryId) + m.gap + button(OpenRecordsId) + 3 * m.gap +
                          button(DanishId) + m.gap + button(EnglishId);
    const int width = 2 * m.margin + std::max({labels + scaled(4, dpi()), firstRow, secondRow});
    // layout stacks seven rows: two button rows, the option, the summary, the reason, the list and
    // the top line. There are six gaps between them and a margin at top and bottom.
    const int height = 2 * m.margin + 3 * m.line + m.checkHeight + 2 * m.buttonHeight +
                       scaled(ListMinimumHeight, dpi()) + 6 * m.gap;
    return {width, height};
}

// From the bottom up: the language and records buttons, the update and stop buttons, the option,
// the summary and why the update cannot start; the list takes the room above them.
void BenchWindow::layout() {
    layoutDue_ = false;
    RECT client;
    GetClientRect(window_, &client);
    const SIZE minimum = minimumClient();
    if (client.right < minimum.cx || client.bottom < minimum.cy) {
        // A caption grew (another language, a longer reason): the window grows with it.
        const SIZE frame =
            frameSize(std::max<LONG>(client.right, minimum.cx),
                      std::max<LONG>(client.bottom, minimum.cy), WindowStyle, WindowExStyle, dpi());
        SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;  // WM_SIZE lays the controls out
    }
    const Metrics m = metrics(dpi(), textHeightOf(window_, font_));
    const int width = client.right - 2 * m.margin;
    const auto place = [&](int id, int x, int y, int w, int h) {
        SetWindowPos(control(id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    const auto button = [&](int id) {
        return std::max(m.buttonMinimum, captionWidth(id) + m.buttonPadding);
    };

    // y starts at the top of the bottom button row and moves up by each row's height plus a gap.
    // The copy and records buttons go from the left, and the language buttons from the right edge,
    // with English outermost.
    int y = client.bottom - m.margin - m.buttonHeight;
    int x = m.margin;
    place(CopySummaryId, x, y, button(CopySummaryId), m.buttonHeight);
    x += button(CopySummaryId) + m.gap;
    place(OpenRecordsId, x, y, button(OpenRecordsId), m.buttonHeight);
    x = client.right - m.margin - button(EnglishId);
    place(EnglishId, x, y, button(EnglishId), m.buttonHeight);
    x -= m.gap + button(DanishId);
    place(DanishId, x, y, button(DanishId), m.buttonHeight);

    y -= m.gap + m.buttonHeight;
    x = m.margin;
    place(UpdateId, x, y, button(UpdateId), m.buttonHeight);
    x += button(UpdateId) + m.gap;
    place(StopId, x, y, button(StopId), m.buttonHeight);

    y -= m.gap + m.checkHeight;
    place(VerifyId, m.margin, y,
          std::min(width, captionWidth(VerifyId) + m.checkBox + scaled(4, dpi())), m.checkHeight);
    y -= m.gap + m.line;
    place(SummaryId, m.margin, y, width, m.line);
    y -= m.gap + m.line;
    place(WhyNotId, m.margin, y, width, m.line);

    place(LookingId, m.margin, m.margin, width, m.line);
    const int listTop = m.margin + m.line + m.gap;
    // The list fills from under the top line to one gap above the reason line, whose top y now
    // holds.
    place(ListId, m.margin, listTop, width, y - m.gap - listTop);
    list_->fitColumns(dpi());
}

void BenchWindow::setText(int id, const std::string& text) {
    // try_emplace stores the text the first time an id is seen, and the window text is still
    // written then; only an unchanged repeat returns early. Any change marks layout as due, since
    // button widths follow captions.
    const auto [shown, first] = shownTexts_.try_emplace(id, text);
    if (!first && shown->second == text) {
        return;
    }
    shown->second = text;
    layoutDue_ = true;
    SetWindowTextW(control(id), toWide(text).c_str());
}

// A control's window text is what the system's accessibility layer reads.
void BenchWindow::setButton(int id, const ControlState& state) {
    setText(id, state.spokenName());
    HWND hwnd = control(id);
    // Enabled and visible states change only when they differ. SW_SHOWNA shows a control without
    // activating it.
    if ((IsWindowEnabled(hwnd) != FALSE) != state.enabled) {
        EnableWindow(hwnd, state.enabled);
    }
    const bool visible = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible != state.visible) {
        ShowWindow(hwnd, state.visible ? SW_SHOWNA : SW_HIDE);
    }
}

void BenchWindow::render() {
    // ask renders after its dialog, so a render can come after the window is gone; then there is
    // nothing to draw.
    if (!window_) {
        return;
    }
    const BenchWindowModel& model = core_.model();
    showTitle(model.caption);
    list_->setColumns(model.columns);
    list_->setRows(model.rows);
    setText(LookingId, model.looking);
    setText(WhyNotId, model.whyNotUpdate);
    setText(SummaryId, model.summary);
    setButton(UpdateId, model.update);
    setButton(StopId, model.stop);
    setButton(VerifyId, model.verify);
    const WPARAM check = model.verifyChecked ? BST_CHECKED : BST_UNCHECKED;
    // The check is set only when it differs from the box's current state, which a click may just
    // have changed.
    if (static_cast<WPARAM>(SendMessageW(control(VerifyId), BM_GETCHECK, 0, 0)) != check) {
        SendMessageW(control(VerifyId), BM_SETCHECK, check, 0);
    }
    setButton(CopySummaryId, model.copySummary);
    setButton(OpenRecordsId, model.openRecords);
    setButton(DanishId, model.danish);
    setButton(EnglishId, model.english);
    if (layoutDue_) {
        layout();
    }
    holdSessionEnd(core_.sessionEndHeldBecause());
    // asking_ stays true until the dialog closes. Timer renders during the dialog's own message
    // loop therefore don't post the question again.
    if (model.question && !asking_) {
        asking_ = true;
        PostMessageW(window_, AskMessage, 0, 0);
    }
    // The timer is stopped before the window goes, so no pump follows. WM_DESTROY then posts the
    // quit that ends run.
    if (core_.closeDue()) {
        KillTimer(window_, PumpTimerId);
        DestroyWindow(window_);
    }
}

// The core's question in a task dialog with its own captions on the buttons; its answer goes back
// to the core.
void BenchWindow::ask() {
    // The question may be gone by the time the posted message arrives. asking_ is then cleared so
    // a later question can be posted.
    if (!core_.model().question) {
        asking_ = false;
        return;
    }
    // Copied, because the timer keeps pumping the core during the modal dialog and may change the
    // model while its strings are shown.
    const BenchQuestion question = *core_.model().question;
    const std::wstring title = toWide(core_.model().caption);
    const std::wstring text = toWide(question.text);
    const std::wstring yes = toWide(question.yes);
    const std::wstring no = toWide(question.no);
    const TASKDIALOG_BUTTON buttons[] = {{IDYES, yes.c_str()}, {IDNO, no.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = window_;
    config.hInstance = instance();
    // Esc and the close box may end the dialog. Any result other than IDYES, cancellation or a
    // failed message box included, reaches the core as a no.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title.c_str();
    config.pszContent = text.c_str();
    config.cButtons = 2;
    config.pButtons = buttons;
    config.nDefaultButton = IDYES;
    int pressed = IDNO;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
        // Without the task dialog: the system's own Yes and No under the question.
        pressed = MessageBoxW(window_, text.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION);
    }
    asking_ = false;
    core_.answer(pressed == IDYES);
    render();
}

// While a round runs Windows is asked not to end the session, and told why.
void BenchWindow::copySummary() {
    const std::wstring text = toWide(core_.summaryText());
    // OpenClipboard fails while another window holds the clipboard; then nothing is copied.
    if (!OpenClipboard(window_)) {
        return;
    }
    EmptyClipboard();
    // UTF-16 with its terminating null: "ab" takes 3 characters, so 6 bytes. Once SetClipboardData
    // succeeds the system owns the memory; on each failure it is freed here instead.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* target = GlobalLock(memory)) {
            std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(target));
            GlobalUnlock(memory);
            if (!SetClipboardData(CF_UNICODETEXT, memory)) {
                GlobalFree(memory);
            }
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

// The records folder in the system's file browser; made first when no record has been written
// yet.
void BenchWindow::openRecords() {
    if (!core_.records()) {
        return;
    }
    const std::filesystem::path& folder = core_.records()->path();
    std::error_code ignored;
    // Errors are ignored; the shell is asked to open the folder either way.
    std::filesystem::create_directories(folder, ignored);
    ShellExecuteW(window_, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void BenchWindow::show(int showCommand) {
    centreOnMonitor();
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    SetFocus(list_->handle());
}

void BenchWindow::endAtOnce(const std::string& why) {
    core_.endNow(why);
}

void BenchWindow::command(int id) {
    switch (id) {
        case UpdateId:
            core_.pressUpdate();
            break;
        case StopId:
            core_.pressStop();
            break;
        case VerifyId:
            // BS_AUTOCHECKBOX has already toggled itself when BN_CLICKED arrives, so the core gets
            // its new state.
            core_.setVerify(SendMessageW(control(VerifyId), BM_GETCHECK, 0, 0) == BST_CHECKED);
            break;
        case CopySummaryId:
            copySummary();
            break;
        case OpenRecordsId:
            openRecords();
            break;
        case DanishId:
            core_.setLanguage(LangDanish);
            break;
        case EnglishId:
            core_.setLanguage(LangEnglish);
            break;
        // Other ids change nothing, so no render follows.
        default:
            return;
    }
    render();
}

LRESULT BenchWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                // Esc, through IsDialogMessage: as the close box.
                PostMessageW(window_, WM_CLOSE, 0, 0);
            } else if (HIWORD(wParam) == BN_CLICKED) {
                command(LOWORD(wParam));
            }
            return 0;
        case WM_NOTIFY:
            if (const auto result = list_->notify(*reinterpret_cast<const NMHDR*>(lParam))) {
                return *result;
            }
            return 0;
        case DM_GETDEFID:
            // IsDialogMessage asks this to learn which button Enter presses; Update is always
            // named.
            return MAKELRESULT(UpdateId, DC_HASDEFID);
        case WM_TIMER:
            if (wParam == PumpTimerId) {
                core_.pump();
                render();
            }
            return 0;
        case AskMessage:
            ask();
            return 0;
        case RenderMessage:
            render();
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                layout();
            }
            return 0;
        case WM_GETMINMAXINFO: {
            // font_ is null until applyDpi first runs. Before then nothing can be measured, and
            // the system's own minimum stands.
            if (font_) {
                const SIZE minimum = minimumClient();
                const SIZE frame =
                    frameSize(minimum.cx, minimum.cy, WindowStyle, WindowExStyle, dpi());
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = {frame.cx, frame.cy};
            }
            return 0;
        }
        case WM_CLOSE:
            // If the core refuses, the render shows whatever the refusal changed in the model.
            if (core_.requestClose()) {
                KillTimer(window_, PumpTimerId);
                DestroyWindow(window_);
            } else {
                render();
            }
            return 0;
        case WM_DESTROY:
            windowDestroyed();
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

}  // namespace zelmark::win32
