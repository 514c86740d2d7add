#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "updaterprocess.h"

// zelmark-updater.exe --bench driven through its window's messages only: its controls found by
// their ids, buttons clicked with BM_CLICK, the list's rows read with LVM_GETITEMTEXT through a
// buffer in the program's memory, the task dialog's questions found and answered by their button
// captions. Windows only (the tests run it under wine).
class BenchWindowDriver {
public:
    explicit BenchWindowDriver(std::unique_ptr<UpdaterProcess> process);

    UpdaterProcess& process() { return *process_; }
    HWND window() { return process_->window(); }
    HWND control(int id) { return GetDlgItem(window(), id); }
    std::wstring text(int id);
    bool enabled(int id) { return IsWindowEnabled(control(id)) != FALSE; }
    void click(int id);  // BM_CLICK, posted: the button clicks itself as a mouse click would

    struct Row {
        std::vector<std::wstring> cells;  // the item text (the row as spoken), then each column
        bool ticked = false;
        const std::wstring& status() const { return cells.back(); }
    };
    std::vector<Row> rows();
    std::vector<std::wstring> columns();
    // A cell's place on the screen.
    RECT cellOnScreen(int item, int column);

    // The program's visible task dialog or message box; null when none is up.
    HWND question();
    // The question's text: the dialog's static texts joined.
    std::wstring questionText(HWND dialog);
    // Clicks the dialog's button with that caption; false when it has none.
    bool answer(HWND dialog, const std::wstring& caption);

    // The window that has the keyboard focus in the program's thread of that window.
    HWND focus(HWND window);
    // A key pressed and released as the keyboard gives it to the window with the focus.
    void key(HWND target, WPARAM virtualKey);

private:
    std::wstring remoteText(UINT message, WPARAM item, int subItem, HWND list);

    std::unique_ptr<UpdaterProcess> process_;
};

// A narrow copy of a wide text, '?' for letters beyond ASCII: for failure messages.
std::string narrow(const std::wstring& text);
