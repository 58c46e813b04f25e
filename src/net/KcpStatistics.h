// Per-endpoint KCP statistics: per sequence number, how many datagrams it led, how many
// acknowledgements came back for it, and the round-trip sample and retransmission timeout that
// came with its last acknowledgement. The endpoint's thread writes, the main thread reads, under
// one lock.
//
// Memory stays bounded over a connection's life: the entries of the most recent sequence numbers
// (a window far wider than any send window) are kept one by one, since retransmissions and late
// acknowledgements still change them; an entry pushed out of the window is folded into a count
// per value of each table. Every summary reads both, so each one still covers every sequence
// number the endpoint has seen.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <map>
#include <utility>
#include <vector>

namespace Framework {

class KcpStatistics {
public:
    static constexpr int StatTypeUp = 0;
    static constexpr int StatTypeDown = 1;
    static constexpr int StatTypeRtt = 2;
    static constexpr int StatTypeRto = 3;

    static constexpr int MathTypeAverage = 0;
    static constexpr int MathTypeTotal = 1;
    static constexpr int MathTypeMax = 2;
    static constexpr int MathTypeDeviation = 3;
    static constexpr int MathTypeVariance = 4;

    // A stat type outside 0 … 3 raises std::out_of_range from every operation that takes one.
    void Upload(std::int32_t sn);
    void Download(std::int32_t sn, std::int32_t rtt, std::int32_t rto);

    std::int32_t GetTotal(int type) const;
    float GetAverage(int type) const;
    std::int32_t GetMax(int type) const;
    std::int32_t GetMiddle(int type) const;
    double GetDeviation(int type) const;
    double GetVariance(int type) const;
    std::int32_t GetDistinct(int type, std::int32_t min, std::int32_t max) const;
    // By math type: 0 average, 1 total, 2 max, 3 deviation, 4 variance; any other gives 0
    // without looking at the stat type.
    double GetValue(int statType, int mathType) const;
    // "up_down_maxUp_rttAvg_rttMid_rttDev_rttVar_rtoAvg_rtoMid_rtoDev_rtoVar"; the N-formatted
    // values with group separators and two decimals ("1,234.50").
    std::string GetSerial() const;

    // Two decimals with group separators, the way the summary writes its N fields.
    static std::string FormatNumber(double value);

    // Entries held one by one plus distinct values folded: what the statistics' memory grows with.
    std::size_t HeldEntries() const;

private:
    static constexpr std::size_t kWindow = 4096;  // most recent sequence numbers kept one by one
    static constexpr std::size_t kFirstWindow = 64;

    struct Entry {
        std::int32_t sn = 0;
        std::uint8_t has = 0;  // kHasUp, kHasDown
        std::int32_t up = 0, down = 0, rtt = 0, rto = 0;
    };
    static constexpr std::uint8_t kHasUp = 1;
    static constexpr std::uint8_t kHasDown = 2;

    static void CheckType(int type);
    // The entry of `sn`, making room for it: the window grows up to kWindow, then an older
    // sequence number in its slot is folded.
    Entry& EntryOf(std::int32_t sn);
    void Fold(const Entry& e);
    // Every value of the table `type` with how often it occurs, in no particular order.
    std::vector<std::pair<std::int32_t, std::uint64_t>> Values(int type) const;

    mutable std::mutex lock_;
    std::vector<Entry> window_;  // by sn modulo its size (a power of two)
    std::array<std::map<std::int32_t, std::uint64_t>, 4> folded_;
};

}  // namespace Framework
