// The calendar clock: UTC milliseconds since the Unix epoch and the local civil time, for dated
// file names and time stamps. Tests make it manual: a fixed instant (moved by Advance) and a fixed
// offset of local time from UTC. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct CivilTime {
    int year = 1970, month = 1, day = 1;  // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class WallClock {
public:
    WallClock() = delete;

    static std::int64_t NowUtcMs();
    static CivilTime NowUtc();
    static CivilTime NowLocal();
    // The civil time of an instant, in UTC or local time.
    static CivilTime ToUtc(std::int64_t utcMs);
    static CivilTime ToLocal(std::int64_t utcMs);

    // "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss:fff".
    static std::string FormatDate(const CivilTime& t);
    static std::string FormatDateTimeMs(const CivilTime& t);

    // Test control: a fixed instant and local offset; Real() returns to the system clock.
    static void SetManual(std::int64_t utcMs, int localOffsetMinutes = 0);
    static void Advance(std::int64_t ms);
    static void Real();
};

}  // namespace engine
