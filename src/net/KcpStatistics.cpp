#include "net/KcpStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "net/KcpLogger.h"

namespace Framework {

namespace {

constexpr const char* kTag = "KcpStatistcs";

// Mean in single precision, the way every statistic derived from it is computed.
float Average(const std::vector<std::int32_t>& values) {
    if (values.empty()) return 0.0f;
    float sum = 0.0f;
    for (std::int32_t v : values) sum += static_cast<float>(v);
    return sum / static_cast<float>(values.size());
}

}  // namespace

const KcpStatistics::Table& KcpStatistics::TableOf(int type) const {
    if (type < 0 || type >= static_cast<int>(tables_.size())) {
        throw std::out_of_range("KcpStatistics: unknown stat type " + std::to_string(type));
    }
    return tables_[static_cast<std::size_t>(type)];
}

KcpStatistics::Table& KcpStatistics::TableOf(int type) {
    return const_cast<Table&>(static_cast<const KcpStatistics&>(*this).TableOf(type));
}

std::vector<std::int32_t> KcpStatistics::Values(int type) const {
    const Table& table = TableOf(type);
    std::lock_guard lock(table.lock);
    std::vector<std::int32_t> out;
    out.reserve(table.values.size());
    for (const auto& [sn, value] : table.values) out.push_back(value);
    return out;
}

void KcpStatistics::Upload(std::int32_t sn) {
    if (KcpLogger::IsLogEnabled(KcpLogger::Level::Statistics)) {
        KcpLogger::Log(kTag, "Upload sn:" + std::to_string(sn), KcpLogger::Level::Statistics);
    }
    Table& up = TableOf(StatTypeUp);
    std::lock_guard lock(up.lock);
    auto [it, inserted] = up.values.try_emplace(sn, 1);
    if (!inserted) it->second = static_cast<std::int32_t>(static_cast<std::uint32_t>(it->second) + 1u);
}

void KcpStatistics::Download(std::int32_t sn, std::int32_t rtt, std::int32_t rto) {
    if (KcpLogger::IsLogEnabled(KcpLogger::Level::Statistics)) {
        KcpLogger::Log(kTag,
                       "Download sn:" + std::to_string(sn) + " rtt:" + std::to_string(rtt) + " rto:" + std::to_string(rto),
                       KcpLogger::Level::Statistics);
    }
    {
        Table& down = TableOf(StatTypeDown);
        std::lock_guard lock(down.lock);
        auto [it, inserted] = down.values.try_emplace(sn, 1);
        if (!inserted) it->second = static_cast<std::int32_t>(static_cast<std::uint32_t>(it->second) + 1u);
    }
    {
        Table& t = TableOf(StatTypeRtt);
        std::lock_guard lock(t.lock);
        t.values[sn] = rtt;
    }
    {
        Table& t = TableOf(StatTypeRto);
        std::lock_guard lock(t.lock);
        t.values[sn] = rto;
    }
}

std::int32_t KcpStatistics::GetTotal(int type) const {
    std::uint32_t sum = 0;
    for (std::int32_t v : Values(type)) sum += static_cast<std::uint32_t>(v);
    return static_cast<std::int32_t>(sum);
}

float KcpStatistics::GetAverage(int type) const { return Average(Values(type)); }

std::int32_t KcpStatistics::GetMax(int type) const {
    std::int32_t best = 0;
    for (std::int32_t v : Values(type)) best = std::max(best, v);
    return best;
}

std::int32_t KcpStatistics::GetMiddle(int type) const {
    std::vector<std::int32_t> values = Values(type);
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double KcpStatistics::GetDeviation(int type) const {
    std::vector<std::int32_t> values = Values(type);
    if (values.empty()) return 0.0;
    float average = Average(values);
    double sum = 0.0;
    for (std::int32_t v : values) sum += static_cast<double>(std::fabs(static_cast<float>(v) - average));
    return sum / static_cast<double>(values.size());
}

double KcpStatistics::GetVariance(int type) const {
    std::vector<std::int32_t> values = Values(type);
    if (values.empty()) return 0.0;
    float average = Average(values);
    double sum = 0.0;
    for (std::int32_t v : values) {
        float d = static_cast<float>(v) - average;
        sum += static_cast<double>(d * d);
    }
    return std::sqrt(sum) / static_cast<double>(values.size());
}

std::int32_t KcpStatistics::GetDistinct(int type, std::int32_t min, std::int32_t max) const {
    std::int32_t count = 0;
    for (std::int32_t v : Values(type)) {
        if (v >= min && (max == 0 || v <= max)) ++count;
    }
    return count;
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
    std::snprintf(raw, sizeof raw, "%.40f", std::fabs(value));
    std::string digits(raw);
    std::size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string cents = whole + digits.substr(dot + 1, 2);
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
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    // A value that rounds to zero prints without a sign.
    bool zero = cents.find_first_not_of('0') == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + grouped + "." + cents.substr(cents.size() - 2);
}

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
