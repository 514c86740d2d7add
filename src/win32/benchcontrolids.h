#pragma once

// The service bench window's class and the dialog control id of each of its controls, in their
// tab order. Programs that drive the window through its messages (the tests) find them by these.
namespace zelmark::win32::bench {

inline constexpr const wchar_t* WindowClassName = L"ZelmarkServiceBench";
inline constexpr const wchar_t* MutexName = L"Local\\Tarvik.ZelmarkUpdater.ServiceBench";

enum ControlId : int {
    LookingId = 300,  // "4 Zelmarks are attached."
    ListId,           // a row per Zelmark: its item text is the row as a screen reader says it
    WhyNotId,         // what keeps the update button from starting
    SummaryId,        // "2 of 4 updated."
    UpdateId,         // the default button
    StopId,
    VerifyId,  // the option to read each new version once reconnected
    CopySummaryId,
    OpenRecordsId,
    DanishId,
    EnglishId,
};

inline constexpr int FirstId = LookingId;
inline constexpr int LastId = EnglishId;

}  // namespace zelmark::win32::bench
