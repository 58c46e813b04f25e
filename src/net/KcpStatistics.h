// Per-endpoint KCP statistics: per sequence number, how many datagrams it led, how many
// acknowledgements came back for it, and the round-trip sample and retransmission timeout that
// came with its last acknowledgement. The endpoint's thread writes, the main thread reads; each
// of the four tables has its own lock.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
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

private:
    struct Table {
        mutable std::mutex lock;
        std::unordered_map<std::int32_t, std::int32_t> values;
    };
    const Table& TableOf(int type) const;
    Table& TableOf(int type);
    std::vector<std::int32_t> Values(int type) const;

    std::array<Table, 4> tables_;
};

}  // namespace Framework
