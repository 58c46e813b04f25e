/*
 * Keeps per-sequence-number counts and derives every summary from value and count pairs. Upload
 * and Download reach the slot of a number through EntryOf, which widens the window or folds the
 * displaced entry into the per-value maps. The summaries call Values, which copies from both
 * stores under the lock, and do their arithmetic on that copy once the lock is released. EntryOf
 * and Fold take no lock themselves, so their caller must hold it; the mutex is not recursive, so
 * no summary may be called while it is held.
 */
#include "net/KcpStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "net/KcpLogger.h"

namespace Framework {

namespace {

constexpr const char* kTag = "KcpStatistcs";

using ValueCounts = std::vector<std::pair<std::int32_t, std::uint64_t>>;

std::uint64_t CountOf(const ValueCounts& values) {
    std::uint64_t n = 0;
    for (const auto& [v, count] : values) n += count;
    return n;
}

// Mean in single precision, the way every statistic derived from it is computed.
float Average(const ValueCounts& values) {
    std::uint64_t n = CountOf(values);
    if (n == 0) return 0.0f;
    // The products add up in double and only the finished sum is narrowed, so small terms are not
    // lost one by one to float rounding.
    double sum = 0.0;
    for (const auto& [v, count] : values) sum += static_cast<double>(v) * static_cast<double>(count);
    return static_cast<float>(sum) / static_cast<float>(n);
}

// Adds one to a count (wrapping at 32 bits); a count not there yet starts at 1.
void CountOne(std::int32_t& count, std::uint8_t& has, std::uint8_t flag) {
    // The flag bit, not a zero count, marks a table as unused: an entry that has only been
    // uploaded does not appear as an acknowledgement count of 0.
    if (has & flag) {
        count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
    } else {
        has |= flag;
        count = 1;
    }
}

}  // namespace

// Values runs this before it indexes folded_ with the type, so an unknown type raises instead of
// reading past the four maps.
void KcpStatistics::CheckType(int type) {
    if (type < StatTypeUp || type > StatTypeRto) {
        throw std::out_of_range("KcpStatistics: unknown stat type " + std::to_string(type));
    }
}

// The reference points into window_, so it holds only until the next call, which may replace the
// vector.
KcpStatistics::Entry& KcpStatistics::EntryOf(std::int32_t sn) {
    if (window_.empty()) window_.resize(kFirstWindow);
    for (;;) {
        // The size is a power of two (64, doubled up to 4096), so the mask is the modulo; the
        // unsigned cast gives negative numbers a valid slot too.
        Entry& e = window_[static_cast<std::uint32_t>(sn) & (window_.size() - 1)];
        // A slot without flags is free. The caller sets one through CountOne under the same lock;
        // otherwise the slot would be handed out again.
        if (e.has == 0) {
            e.sn = sn;
            return e;
        }
        if (e.sn == sn) return e;
        // At full width two numbers in one slot are a multiple of 4096 apart: 5 and 4101 share
        // slot 5, so 4101 folds what 5 had gathered and starts from an empty entry.
        if (window_.size() >= kWindow) {
            Fold(e);
            e = Entry{};
            e.sn = sn;
            return e;
        }
        // Grow: entries of distinct sequence numbers stay apart in a wider window.
        std::vector<Entry> wider(window_.size() * 2);
        for (const Entry& old : window_) {
            if (old.has != 0) wider[static_cast<std::uint32_t>(old.sn) & (wider.size() - 1)] = old;
        }
        window_.swap(wider);
    }
}

// Download sets the count, the round trip and the timeout together, so one flag covers all three
// tables.
void KcpStatistics::Fold(const Entry& e) {
    if (e.has & kHasUp) ++folded_[StatTypeUp][e.up];
    if (e.has & kHasDown) {
        ++folded_[StatTypeDown][e.down];
        ++folded_[StatTypeRtt][e.rtt];
        ++folded_[StatTypeRto][e.rto];
    }
}

// A value can appear in several pairs, one for each window entry that has it and one from the
// folded map, so callers must add up the counts.
std::vector<std::pair<std::int32_t, std::uint64_t>> KcpStatistics::Values(int type) const {
    CheckType(type);
    std::lock_guard lock(lock_);
    ValueCounts out;
    const std::uint8_t need = type == StatTypeUp ? kHasUp : kHasDown;
    for (const Entry& e : window_) {
        if (!(e.has & need)) continue;
        switch (type) {
            case StatTypeUp: out.emplace_back(e.up, 1); break;
            case StatTypeDown: out.emplace_back(e.down, 1); break;
            case StatTypeRtt: out.emplace_back(e.rtt, 1); break;
            default: out.emplace_back(e.rto, 1); break;
        }
    }
    for (const auto& [v, count] : folded_[static_cast<std::size_t>(type)]) out.emplace_back(v, count);
    return out;
}

std::size_t KcpStatistics::HeldEntries() const {
    std::lock_guard lock(lock_);
    // Counts the window's slots, free ones included, since they take memory as well.
    std::size_t n = window_.size();
    for (const auto& f : folded_) n += f.size();
    return n;
}

void KcpStatistics::Upload(std::int32_t sn) {
    // The log line is built and written before the lock is taken, so logging does not hold up a
    // reader.
    if (KcpLogger::IsLogEnabled(KcpLogger::Level::Statistics)) {
        KcpLogger::Log(kTag, "Upload sn:" + std::to_string(sn), KcpLogger::Level::Statistics);
    }
    std::lock_guard lock(lock_);
    Entry& e = EntryOf(sn);
    CountOne(e.up, e.has, kHasUp);
}

void KcpStatistics::Download(std::int32_t sn, std::int32_t rtt, std::int32_t rto) {
    if (KcpLogger::IsLogEnabled(KcpLogger::Level::Statistics)) {
        KcpLogger::Log(kTag,
                       "Download sn:" + std::to_string(sn) + " rtt:" + std::to_string(rtt) + " rto:" + std::to_string(rto),
                       KcpLogger::Level::Statistics);
    }
    std::lock_guard lock(lock_);
    Entry& e = EntryOf(sn);
    CountOne(e.down, e.has, kHasDown);
    // These overwrite the previous sample, whereas the acknowledgement count adds up.
    e.rtt = rtt;
    e.rto = rto;
}

// Sums value times count in unsigned arithmetic, so a large total wraps at 32 bits instead of
// overflowing a signed integer. Two entries of 3 and one of 5 give 11.
std::int32_t KcpStatistics::GetTotal(int type) const {
    std::uint32_t sum = 0;
    for (const auto& [v, count] : Values(type)) {
        sum += static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(count);
    }
    return static_cast<std::int32_t>(sum);
}

float KcpStatistics::GetAverage(int type) const { return Average(Values(type)); }

std::int32_t KcpStatistics::GetMax(int type) const {
    // Starting from 0 makes 0 the answer for an empty table.
    std::int32_t best = 0;
    for (const auto& [v, count] : Values(type)) best = std::max(best, v);
    return best;
}

// The upper median: for 10, 20, 30 and 40, n / 2 is 2 and the running count first exceeds it at
// 30.
std::int32_t KcpStatistics::GetMiddle(int type) const {
    ValueCounts values = Values(type);
    std::uint64_t n = CountOf(values);
    if (n == 0) return 0;
    std::sort(values.begin(), values.end());
    std::uint64_t seen = 0;
    for (const auto& [v, count] : values) {
        seen += count;
        if (seen > n / 2) return v;
    }
    return values.back().first;
}

// Mean absolute distance from the average: 10, 20 and 30 average 20, and the distances 10, 0 and
// 10 give 20 / 3, about 6.67.
double KcpStatistics::GetDeviation(int type) const {
    ValueCounts values = Values(type);
    std::uint64_t n = CountOf(values);
    if (n == 0) return 0.0;
    float average = Average(values);
    double sum = 0.0;
    for (const auto& [v, count] : values) {
        sum += static_cast<double>(std::fabs(static_cast<float>(v) - average)) * static_cast<double>(count);
    }
    return sum / static_cast<double>(n);
}

double KcpStatistics::GetVariance(int type) const {
    ValueCounts values = Values(type);
    std::uint64_t n = CountOf(values);
    if (n == 0) return 0.0;
    float average = Average(values);
    double sum = 0.0;
    for (const auto& [v, count] : values) {
        float d = static_cast<float>(v) - average;
        sum += static_cast<double>(d * d) * static_cast<double>(count);
    }
    return std::sqrt(sum) / static_cast<double>(n);
}

// Counts occurrences within the inclusive range, not different values; a max of 0 means no upper
// bound. For uploads, a min of 2 and a max of 0 count the numbers sent more than once.
std::int32_t KcpStatistics::GetDistinct(int type, std::int32_t min, std::int32_t max) const {
    std::uint32_t count = 0;
    for (const auto& [v, times] : Values(type)) {
        if (v >= min && (max == 0 || v <= max)) count += static_cast<std::uint32_t>(times);
    }
    return static_cast<std::int32_t>(count);
}

double KcpStatistics::GetValue(int statType, int mathType) const {
    switch (mathType) {
        case MathTypeAverage: return GetAverage(statType);
        case MathTypeTotal: return GetTotal(statType);
        case MathTypeMax: return GetMax(statType);
        case MathTypeDeviation: return GetDeviation(statType);
        case MathTypeVariance: return GetVariance(statType);
        default: return 0.0;
    }
}

std::string KcpStatistics::FormatNumber(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    // The exact decimal expansion, rounded half away from zero at two decimals.
    char raw[512];
    // The largest double has 309 digits before the point, so with 40 decimals it fits the buffer.
    // The sign is left out here and added at the end.
    std::snprintf(raw, sizeof raw, "%.40f", std::fabs(value));
    std::string digits(raw);
    std::size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string cents = whole + digits.substr(dot + 1, 2);
    // The third decimal decides the rounding, and a carry runs left through the nines: 999.996
    // gives 99999, which becomes 100000 and prints as 1,000.00.
    if (digits[dot + 3] >= '5') {
        int i = static_cast<int>(cents.size()) - 1;
        while (i >= 0 && cents[static_cast<std::size_t>(i)] == '9') cents[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            cents.insert(cents.begin(), '1');
        } else {
            ++cents[static_cast<std::size_t>(i)];
        }
    }
    whole = cents.substr(0, cents.size() - 2);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in 1234 that is before
        // the 2.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    // A value that rounds to zero prints without a sign.
    bool zero = cents.find_first_not_of('0') == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + grouped + "." + cents.substr(cents.size() - 2);
}

// Each field takes its own copy of the data, so an update between two fields shows only in the
// later ones.
std::string KcpStatistics::GetSerial() const {
    std::string line;
    line += std::to_string(GetTotal(StatTypeUp)) + "_";
    line += std::to_string(GetTotal(StatTypeDown)) + "_";
    line += std::to_string(GetMax(StatTypeUp)) + "_";
    line += FormatNumber(GetAverage(StatTypeRtt)) + "_";
    line += std::to_string(GetMiddle(StatTypeRtt)) + "_";
    line += FormatNumber(GetDeviation(StatTypeRtt)) + "_";
    line += FormatNumber(GetVariance(StatTypeRtt)) + "_";
    line += FormatNumber(GetAverage(StatTypeRto)) + "_";
    line += std::to_string(GetMiddle(StatTypeRto)) + "_";
    line += FormatNumber(GetDeviation(StatTypeRto)) + "_";
    line += FormatNumber(GetVariance(StatTypeRto));
    return line;
}

}  // namespace Framework
