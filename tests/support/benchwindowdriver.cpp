/*
 * Drives another process's window from outside, using only window messages sent with a time-out.
 * Plain controls are read through WM_GETTEXT and clicked by posting BM_CLICK. List-view queries
 * carry pointers, so each one gets a buffer allocated inside the program with VirtualAllocEx: the
 * request struct is written there, the message is sent, the text is read back and the buffer is
 * freed. Dialogs are found by enumerating the process's visible top-level windows of the standard
 * dialog class, and their statics and buttons by enumerating child windows.
 */
#include "benchwindowdriver.h"

// after windows.h, which it needs
#include <commctrl.h>

#include "benchcontrolids.h"

using namespace zelmark::win32::bench;

namespace {

// SMTO_ABORTIFHUNG with this limit makes a hung or busy program cost a query at most 5 seconds
// instead of stalling the test.
constexpr UINT MessageTimeoutMs = 5000;
// Characters of text room in each remote buffer, placed right after the request struct.
constexpr std::size_t TextCapacity = 1024;

std::wstring windowText(HWND window) {
    // WM_GETTEXT's 2048 counts the terminator, so at most 2047 characters come back.
    wchar_t buffer[2048] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buffer),
                             SMTO_ABORTIFHUNG, MessageTimeoutMs, &copied)) {
        // A marker instead of an empty string, so an unanswered query is not mistaken for a blank
        // caption.
        return L"<no answer>";
    }
    // copied holds WM_GETTEXT's result, the character count without the terminator.
    return std::wstring(buffer, copied);
}

// Returns 0 when the message fails or times out, because result starts at 0 and the call's own
// return is ignored.
LRESULT sendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, MessageTimeoutMs,
                        &result);
    return static_cast<LRESULT>(result);
}

struct DialogSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner == search->processId && IsWindowVisible(window) &&
        std::wstring(className) == L"#32770") {
        search->found = window;
        // Returning FALSE stops EnumWindows, so only the first matching dialog is kept.
        return FALSE;
    }
    return TRUE;
}

struct ChildTexts {
    const wchar_t* className;
    std::vector<HWND> found;
};

// EnumChildWindows also visits descendants. Class names are compared without regard to case, and
// every match is kept in enumeration order.
BOOL CALLBACK collectChildren(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<ChildTexts*>(parameter);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (lstrcmpiW(className, search->className) == 0) {
        search->found.push_back(window);
    }
    return TRUE;
}

}  // namespace

BenchWindowDriver::BenchWindowDriver(std::unique_ptr<UpdaterProcess> process)
    : process_(std::move(process)) {}

std::wstring BenchWindowDriver::text(int id) {
    return windowText(control(id));
}

// Posted rather than sent, so the program may not have handled the click yet when this returns.
void BenchWindowDriver::click(int id) {
    PostMessageW(control(id), BM_CLICK, 0, 0);
}

// The text is copied into a buffer in the program's memory (a list view's messages carry
// pointers that only the program can read), and read back from there.
std::wstring BenchWindowDriver::remoteText(UINT message, WPARAM item, int subItem, HWND list) {
    HANDLE process = process_->processHandle();
    const std::size_t bytes = sizeof(LVITEMW) + TextCapacity * sizeof(wchar_t);
    auto* remote = static_cast<std::uint8_t*>(
        VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) {
        return L"<no memory in the program>";
    }
    LVITEMW request{};
    request.mask = LVIF_TEXT;
    request.iSubItem = subItem;
    request.cchTextMax = static_cast<int>(TextCapacity);
    // The text pointer aims into the same remote allocation, just past the struct, so one
    // allocation and one free serve both.
    request.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
    WriteProcessMemory(process, remote, &request, sizeof(request), nullptr);
    const LRESULT length = sendTo(list, message, item, reinterpret_cast<LPARAM>(remote));
    std::wstring text(TextCapacity, L'\0');
    ReadProcessMemory(process, remote + sizeof(LVITEMW), text.data(),
                      TextCapacity * sizeof(wchar_t), nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    // LVM_GETITEMTEXT returns the character count. A failed or timed-out send gives 0 and so an
    // empty cell, and a negative count is clamped to 0.
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(0, length)));
    return text;
}

std::vector<BenchWindowDriver::Row> BenchWindowDriver::rows() {
    HWND list = control(ListId);
    HWND header = reinterpret_cast<HWND>(sendTo(list, LVM_GETHEADER, 0, 0));
    // The column count comes from the list's header control, because the list view itself does not
    // report it.
    const int columnCount = static_cast<int>(sendTo(header, HDM_GETITEMCOUNT, 0, 0));
    const int count = static_cast<int>(sendTo(list, LVM_GETITEMCOUNT, 0, 0));
    std::vector<Row> rows;
    for (int item = 0; item < count; ++item) {
        Row row;
        for (int column = 0; column < columnCount; ++column) {
            row.cells.push_back(
                remoteText(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), column, list));
        }
        const auto state = static_cast<UINT>(
            sendTo(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
        // With list-view check boxes, state image 2 is the checked box and 1 the unchecked one.
        row.ticked = (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::wstring> BenchWindowDriver::columns() {
    HWND list = control(ListId);
    HWND header = reinterpret_cast<HWND>(sendTo(list, LVM_GETHEADER, 0, 0));
    const int columnCount = static_cast<int>(sendTo(header, HDM_GETITEMCOUNT, 0, 0));
    std::vector<std::wstring> captions;
    for (int column = 0; column < columnCount; ++column) {
        // LVCOLUMNW's text fields stand where LVITEMW's do not: a column read with its own struct.
        HANDLE process = process_->processHandle();
        const std::size_t bytes = sizeof(LVCOLUMNW) + TextCapacity * sizeof(wchar_t);
        auto* remote = static_cast<std::uint8_t*>(
            VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        LVCOLUMNW request{};
        request.mask = LVCF_TEXT;
        request.cchTextMax = static_cast<int>(TextCapacity);
        request.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVCOLUMNW));
        WriteProcessMemory(process, remote, &request, sizeof(request), nullptr);
        sendTo(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(remote));
        std::wstring text(TextCapacity, L'\0');
        ReadProcessMemory(process, remote + sizeof(LVCOLUMNW), text.data(),
                          TextCapacity * sizeof(wchar_t), nullptr);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        // LVM_GETCOLUMN returns only success, so the length is taken from the first terminator in
        // the buffer.
        text.resize(text.find(L'\0'));
        captions.push_back(text);
    }
    return captions;
}

RECT BenchWindowDriver::cellOnScreen(int item, int column) {
    HANDLE process = process_->processHandle();
    HWND list = control(ListId);
    auto* remote = static_cast<RECT*>(
        VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    // LVM_GETSUBITEMRECT reads its input from the RECT: left carries LVIR_BOUNDS and top carries
    // the column.
    RECT rect{LVIR_BOUNDS, column, 0, 0};
    WriteProcessMemory(process, remote, &rect, sizeof(rect), nullptr);
    sendTo(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(process, remote, &rect, sizeof(rect), nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    // Maps both corners from the list's client coordinates to screen coordinates.
    MapWindowPoints(list, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND BenchWindowDriver::question() {
    DialogSearch search{process_->processId(), nullptr};
    EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring BenchWindowDriver::questionText(HWND dialog) {
    ChildTexts statics{L"Static", {}};
    EnumChildWindows(dialog, collectChildren, reinterpret_cast<LPARAM>(&statics));
    std::wstring joined;
    for (HWND each : statics.found) {
        // Each static's text ends with a newline, so statics "A" and "B" give "A\nB\n".
        joined += windowText(each) + L"\n";
    }
    return joined;
}

bool BenchWindowDriver::answer(HWND dialog, const std::wstring& caption) {
    ChildTexts buttons{L"Button", {}};
    EnumChildWindows(dialog, collectChildren, reinterpret_cast<LPARAM>(&buttons));
    for (HWND button : buttons.found) {
        // Exact match against the raw window text, so a caption holding an accelerator ampersand
        // must be given with it.
        if (windowText(button) == caption) {
            PostMessageW(button, BM_CLICK, 0, 0);
            return true;
        }
    }
    return false;
}

HWND BenchWindowDriver::focus(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // Asks about the thread that owns the window. It is null when the call fails, and hwndFocus
    // may itself be null.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

void BenchWindowDriver::key(HWND target, WPARAM virtualKey) {
    // The scan code goes in bits 16 to 23 of lParam with a repeat count of 1. Key-up also sets
    // bits 30 and 31, the previous-state and transition flags.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(virtualKey), 0)) << 16;
    // The program's message loop makes the character messages of the key (TranslateMessage).
    PostMessageW(target, WM_KEYDOWN, virtualKey, scan | 1);
    PostMessageW(target, WM_KEYUP, virtualKey, scan | 0xC0000001);
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}
