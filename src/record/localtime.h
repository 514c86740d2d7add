#pragma once

#include <ctime>

// The calendar fields of a moment in the user's time zone, on either system.
namespace zelmark {

inline std::tm localCalendar(std::time_t time) {
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &time);
#else
    localtime_r(&time, &parts);
#endif
    return parts;
}

}  // namespace zelmark
