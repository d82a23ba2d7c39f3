#pragma once
// Runs a check with the process in machine zones far from the results service's, on an ordinary
// day and on the days those zones move their clocks: whatever reads a feed must give the same
// answer in all of them as in Asia/Shanghai, where the service's clock and the machine's agree.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/clock.hpp"

namespace qivra::zones {

// Sets TZ for its lifetime and puts the previous value back.
class ProcessZone {
public:
    explicit ProcessZone(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ProcessZone() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ProcessZone(const ProcessZone&) = delete;
    ProcessZone& operator=(const ProcessZone&) = delete;

private:
    std::string saved_;
    bool had_ = false;
};

inline constexpr const char* kMachineZones[] = {"Asia/Shanghai", "Europe/Berlin", "America/Vancouver",
                                                "Australia/Adelaide"};

struct ServiceDay {
    const char* name;
    std::chrono::year_month_day date;  // on the service's clock
};

// 2026's clock changes of the zones above; Adelaide's fall at 00:30 on the service's clock,
// Berlin's at 09:00, Vancouver's at 18:00 (spring) and 17:00 (autumn).
inline constexpr ServiceDay kServiceDays[] = {
    {"ordinary day", std::chrono::year{2026} / 12 / 10},
    {"Berlin springs forward", std::chrono::year{2026} / 3 / 29},
    {"Berlin falls back", std::chrono::year{2026} / 10 / 25},
    {"Vancouver springs forward", std::chrono::year{2026} / 3 / 8},
    {"Vancouver falls back", std::chrono::year{2026} / 11 / 1},
    {"Adelaide falls back", std::chrono::year{2026} / 4 / 5},
    {"Adelaide springs forward", std::chrono::year{2026} / 10 / 4},
};

// A wall time of the service's clock: days after a day, and a time of day.
struct ServiceTime {
    int dayOffset = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The instant at which the service's clock reads that time.
inline std::chrono::system_clock::time_point ServiceInstant(std::chrono::local_days day, ServiceTime t,
                                                            FeedZone zone = {}) {
    return FeedInstant(day + std::chrono::days{t.dayOffset} + std::chrono::hours{t.hour} +
                           std::chrono::minutes{t.minute} + std::chrono::seconds{t.second},
                       zone);
}

// check(day) once per machine zone and service day, the process in that zone, each traced.
template <class Check>
void InEveryMachineZone(Check check) {
    for (const char* zone : kMachineZones) {
        ProcessZone inZone(zone);
        for (const ServiceDay& day : kServiceDays) {
            SCOPED_TRACE(std::string(zone) + ", " + day.name);
            check(std::chrono::local_days{day.date});
        }
    }
}

}  // namespace qivra::zones
