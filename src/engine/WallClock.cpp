/*
 * Reads the time as UTC milliseconds since the epoch and turns instants into calendar fields and
 * fixed-format text. NowUtcMs is the one source of the present time, so a manual clock reaches
 * NowUtc and NowLocal through it. Local time is made by adding an offset to the instant and
 * splitting the sum as if it were UTC. The manual state lives in three atomics shared by all
 * callers.
 */
#include "engine/WallClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {

std::atomic<bool> gManual{false};
std::atomic<std::int64_t> gManualMs{0};
std::atomic<int> gOffsetMinutes{0};

// Days since the epoch to a proleptic Gregorian date.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // Counting from 0000-03-01 puts the leap day at the end of a year. Day 0 becomes 719468: era
    // 4, day 135080 of the era, year 1969, day 306, which is 1 January, so the year goes up to
    // 1970.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(year + (m <= 2));
}

CivilTime FromMs(std::int64_t ms) {
    std::int64_t days = ms / 86400000;
    std::int64_t rest = ms % 86400000;
    // Division truncates towards zero, so instants before 1970 need a borrow: -1 ms gives rest
    // 86399999 on day -1, which is 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    CivilTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600000);
    t.minute = static_cast<int>(rest / 60000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    return t;
}

// The system's offset of local time from UTC at an instant, in minutes.
int SystemOffsetMinutes(std::int64_t utcMs) {
    const std::time_t secs = static_cast<std::time_t>(utcMs / 1000);
    std::tm local{};
    if (localtime_r(&secs, &local) == nullptr) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace

std::int64_t WallClock::NowUtcMs() {
    if (gManual.load()) return gManualMs.load();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

CivilTime WallClock::NowUtc() { return ToUtc(NowUtcMs()); }
CivilTime WallClock::NowLocal() { return ToLocal(NowUtcMs()); }
CivilTime WallClock::ToUtc(std::int64_t utcMs) { return FromMs(utcMs); }

CivilTime WallClock::ToLocal(std::int64_t utcMs) {
    const int offset = gManual.load() ? gOffsetMinutes.load() : SystemOffsetMinutes(utcMs);
    return FromMs(utcMs + static_cast<std::int64_t>(offset) * 60000);
}

std::string WallClock::FormatDate(const CivilTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

std::string WallClock::FormatDateTimeMs(const CivilTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return buf;
}

void WallClock::SetManual(std::int64_t utcMs, int localOffsetMinutes) {
    gManualMs.store(utcMs);
    gOffsetMinutes.store(localOffsetMinutes);
    // Set last, so a reader that sees the manual flag also finds the instant and offset stored
    // above.
    gManual.store(true);
}

void WallClock::Advance(std::int64_t ms) { gManualMs.fetch_add(ms); }

void WallClock::Real() { gManual.store(false); }

}  // namespace engine
