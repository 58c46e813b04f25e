/*
 * Checks the connection statistics and the logger they write to. The statistics tests feed samples
 * through Upload and Download, keyed by sequence number, and compare the summaries with values
 * worked out by hand. The logger tests install a KcpLogCapture, change the level or switches, log,
 * and look at what reached the sink. Logger settings are shared by the whole process, so each test
 * that changes them holds a capture, whose destructor puts them back for the next test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "net/KcpLogCapture.h"
#include "net/KcpLogger.h"
#include "net/KcpStatistics.h"

using Framework::KcpLogger;
using Framework::KcpStatistics;
using Level = KcpLogger::Level;

TEST(KcpStatistics, FreshSummaryLineIsAllZeros) {
    KcpStatistics stat;
    // Eleven fields: the upload and download counts, the highest upload count of one sn, then
    // average, middle, deviation and variance of the rtt and the same four of the rto. Counts and
    // middles print as whole numbers, the rest with two decimals.
    EXPECT_EQ(stat.GetSerial(), "0_0_0_0.00_0_0.00_0.00_0.00_0_0.00_0.00");
}

TEST(KcpStatistics, SummariesOfRoundTripSamples) {
    KcpStatistics stat;
    const int rtts[] = {10, 20, 30, 40};
    for (int sn = 0; sn < 4; ++sn) stat.Download(sn, rtts[sn], 100 + sn);
    stat.Download(0, 10, 100);  // a second ack of sn 0 counts; its samples replace the first
    for (int sn : {0, 0, 0, 1}) stat.Upload(sn);

    EXPECT_FLOAT_EQ(stat.GetAverage(KcpStatistics::StatTypeRtt), 25.0f);
    EXPECT_EQ(stat.GetMiddle(KcpStatistics::StatTypeRtt), 30);  // upper middle of four
    // The mean absolute distance from the average: (15 + 5 + 5 + 15) / 4 = 10.
    EXPECT_DOUBLE_EQ(stat.GetDeviation(KcpStatistics::StatTypeRtt), 10.0);
    // The root is taken of the summed squares and only then divided by the count: 225 + 25 + 25 +
    // 225 = 500, and sqrt(500) / 4 is about 5.59.
    EXPECT_NEAR(stat.GetVariance(KcpStatistics::StatTypeRtt), std::sqrt(500.0) / 4, 1e-9);
    EXPECT_EQ(stat.GetTotal(KcpStatistics::StatTypeDown), 5);
    EXPECT_EQ(stat.GetMax(KcpStatistics::StatTypeUp), 3);
    // Both bounds are inclusive and an upper bound of 0 means no upper bound: 20, 30 and 40 count
    // here, only 20 and 30 in the next line.
    EXPECT_EQ(stat.GetDistinct(KcpStatistics::StatTypeRtt, 20, 0), 3);
    EXPECT_EQ(stat.GetDistinct(KcpStatistics::StatTypeRtt, 20, 30), 2);
    EXPECT_EQ(stat.GetSerial(), "4_5_3_25.00_30_10.00_5.59_101.50_102_1.00_0.56");

    EXPECT_DOUBLE_EQ(stat.GetValue(KcpStatistics::StatTypeRtt, KcpStatistics::MathTypeTotal), 100.0);
    EXPECT_DOUBLE_EQ(stat.GetValue(KcpStatistics::StatTypeRtt, KcpStatistics::MathTypeMax), 40.0);
    EXPECT_DOUBLE_EQ(stat.GetValue(KcpStatistics::StatTypeRtt, 7), 0.0);
    EXPECT_DOUBLE_EQ(stat.GetValue(9, 7), 0.0);  // unknown math type: the stat type is not looked at
    EXPECT_THROW(stat.GetValue(9, KcpStatistics::MathTypeAverage), std::out_of_range);
    EXPECT_THROW(stat.GetTotal(-1), std::out_of_range);
}

// A long connection: the statistics hold a bounded number of entries while every summary still
// covers every sequence number (old ones folded by value, recent ones kept one by one and still
// updated by late acknowledgements).
TEST(KcpStatistics, LongRunKeepsMemoryFlatAndSummariesWhole) {
    KcpStatistics stat;
    constexpr int kCount = 1000000;
    std::size_t heldAtTenth = 0;
    for (int sn = 0; sn < kCount; ++sn) {
        stat.Upload(sn);
        if (sn % 10 == 0) stat.Upload(sn);  // a retransmission
        stat.Download(sn, 20 + sn % 5, 200);
        // Taken after a tenth of the run, so equality with the size at the end shows that growth
        // has stopped.
        if (sn == kCount / 10) heldAtTenth = stat.HeldEntries();
    }
    // 999999 % 5 is 4, so this sn already had an rtt of 24. Only the download count changes and
    // the rtt summaries below stay exact.
    stat.Download(kCount - 1, 24, 200);  // a late duplicate acknowledgement of a recent one
    EXPECT_EQ(stat.HeldEntries(), heldAtTenth);
    EXPECT_LT(stat.HeldEntries(), 5000u);

    EXPECT_EQ(stat.GetTotal(KcpStatistics::StatTypeUp), kCount + kCount / 10);
    EXPECT_EQ(stat.GetTotal(KcpStatistics::StatTypeDown), kCount + 1);
    EXPECT_EQ(stat.GetMax(KcpStatistics::StatTypeUp), 2);
    EXPECT_EQ(stat.GetMax(KcpStatistics::StatTypeDown), 2);
    EXPECT_EQ(stat.GetDistinct(KcpStatistics::StatTypeUp, 2, 0), kCount / 10);
    // The rtt cycles through 20 to 24, so 22 and 23 together make up two fifths of the numbers.
    EXPECT_EQ(stat.GetDistinct(KcpStatistics::StatTypeRtt, 22, 23), 2 * kCount / 5);
    EXPECT_FLOAT_EQ(stat.GetAverage(KcpStatistics::StatTypeRtt), 22.0f);
    EXPECT_EQ(stat.GetMiddle(KcpStatistics::StatTypeRtt), 22);
    EXPECT_NEAR(stat.GetDeviation(KcpStatistics::StatTypeRtt), 1.2, 1e-9);
    // Each cycle of five adds 4 + 1 + 0 + 1 + 4 = 10 squares, 2 per sample, so the sum is 2 *
    // kCount. The result is about 0.0014, which the summary line prints as 0.00.
    EXPECT_NEAR(stat.GetVariance(KcpStatistics::StatTypeRtt), std::sqrt(2.0 * kCount) / kCount, 1e-12);
    EXPECT_EQ(stat.GetSerial(), "1100000_1000001_2_22.00_22_1.20_0.00_200.00_200_0.00_0.00");
}

TEST(KcpStatistics, NegativeSamplesAndNumberFormat) {
    KcpStatistics stat;
    stat.Download(1, -5, 200);
    stat.Download(2, -7, 200);
    // The maximum starts from 0, so samples that are all negative leave it there.
    EXPECT_EQ(stat.GetMax(KcpStatistics::StatTypeRtt), 0);
    EXPECT_EQ(stat.GetTotal(KcpStatistics::StatTypeRtt), -12);
    EXPECT_EQ(stat.GetMiddle(KcpStatistics::StatTypeRtt), -5);

    EXPECT_EQ(KcpStatistics::FormatNumber(1234.5), "1,234.50");
    EXPECT_EQ(KcpStatistics::FormatNumber(-1234567.125), "-1,234,567.13");
    // Rounding comes before grouping, so the carry into a fourth digit still gets its comma.
    EXPECT_EQ(KcpStatistics::FormatNumber(999.999), "1,000.00");
    EXPECT_EQ(KcpStatistics::FormatNumber(0.125), "0.13");  // an exact half rounds away from zero
}

TEST(KcpLogger, LineTextAndColours) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 4;
    local.tm_mday = 6;
    local.tm_hour = 14;
    local.tm_min = 3;
    local.tm_sec = 5;
    // A negative value lets mktime work out daylight saving itself. The time is built and printed
    // as local time, so the expected text holds in any time zone.
    local.tm_isdst = -1;
    auto at = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(42);
    EXPECT_EQ(KcpLogger::FormatLine("Tag", "some text", at), "[14:03:05 042][Tag] some text");

    KcpLogCapture capture;
    KcpLogger::SetLevel(Level::Verbose);
    KcpLogger::Log("A", "info", Level::Info);
    KcpLogger::Log("B", "stat", Level::Statistics);
    const std::uint8_t bytes[] = {1, 2, 255};
    KcpLogger::Log("C", bytes, Level::Verbose);
    KcpLogger::LogError("broken");
    auto lines = capture.Take();
    ASSERT_EQ(lines.size(), 4u);
    const std::regex stamp(R"(^\[\d\d:\d\d:\d\d \d\d\d\])");
    EXPECT_TRUE(std::regex_search(lines[0].text, stamp)) << lines[0].text;
    // The stamp "[hh:mm:ss mmm]" is 14 characters long, so substr(14) leaves the part that does
    // not depend on the clock.
    EXPECT_EQ(lines[0].text.substr(14), "[A] info");
    EXPECT_EQ(lines[0].color, "#FFC0CB");
    EXPECT_EQ(lines[1].text.substr(14), "[B] stat");
    EXPECT_EQ(lines[1].color, "#74ABE0");
    EXPECT_EQ(lines[2].text.substr(14), "[C] 1 2 255 ");
    EXPECT_EQ(lines[2].color, "#F3DBA9");
    EXPECT_EQ(lines[3].severity, KcpLogger::Severity::Error);
    // Error lines reach the sink without stamp or tag.
    EXPECT_EQ(lines[3].text, "broken");
}

TEST(KcpLogger, LevelAndGeneralSwitchFilter) {
    KcpLogCapture capture;
    struct Case {
        Level setting;
        bool general;
        Level message;
        bool written;
    };
    // A message is written when the general switch is on and its level is within the setting.
    // Disable is the exception: a message of that same level is still dropped.
    const Case cases[] = {
        {Level::Info, true, Level::Info, true},          {Level::Info, true, Level::Statistics, false},
        {Level::Info, true, Level::Verbose, false},      {Level::Statistics, true, Level::Statistics, true},
        {Level::Verbose, false, Level::Info, false},     {Level::Disable, true, Level::Disable, false},
        {Level::Verbose, true, Level::Verbose, true},
    };
    for (const Case& c : cases) {
        KcpLogger::SetLevel(c.setting);
        KcpLogger::SetGeneralLogEnabled(c.general);
        KcpLogger::Log("T", "x", c.message);
        // Take empties the capture, so each case counts only its own line.
        EXPECT_EQ(capture.Take().size(), c.written ? 1u : 0u)
            << static_cast<int>(c.setting) << c.general << static_cast<int>(c.message);
    }
}

TEST(KcpLogger, IgnoredOpcodesAndStatisticsLines) {
    KcpLogCapture capture;
    EXPECT_EQ(KcpLogger::GetOpCode(1, 2), 0x102);
    // The ext id is cut to 1 and shifted up by 8, giving 0x100, and the cmd is cut to 0xFF.
    EXPECT_EQ(KcpLogger::GetOpCode(0x10001, 0x1FF), 0x1FF);  // ext id as 16 bits, cmd as 8 bits
    // The ext id keeps its sign: -1 * 256 + 5 = -251.
    EXPECT_EQ(KcpLogger::GetOpCode(-1, 5), -251);

    KcpLogger::IgnoreLog(7, 9);
    EXPECT_TRUE(KcpLogger::IsIgnoreLog(7, 9));
    EXPECT_TRUE(KcpLogger::IsIgnoreLog(0x709));
    KcpLogger::Log(7, 9, "Net", "hidden", Level::Info);
    KcpLogger::Log(7, 10, "Net", "shown", Level::Info);
    auto lines = capture.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.substr(14), "[Net] shown");

    // Statistics lines are dropped at Info, so the level must rise before the samples are added.
    KcpLogger::SetLevel(Level::Statistics);
    KcpStatistics stat;
    stat.Upload(5);
    stat.Download(1, 20, 200);
    lines = capture.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.substr(14), "[KcpStatistcs] Upload sn:5");
    EXPECT_EQ(lines[1].text.substr(14), "[KcpStatistcs] Download sn:1 rtt:20 rto:200");
}

// The endpoint's thread writes while the main thread reads summaries and logs.
TEST(KcpStatistics, ConcurrentWritersAndReaders) {
    KcpLogCapture capture;
    KcpLogger::SetLevel(Level::Statistics);
    KcpStatistics stat;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int sn = 0; sn < 2000; ++sn) {
            stat.Upload(sn);
            stat.Download(sn, sn % 50, 200);
        }
        done = true;
    });
    int reads = 0;
    // The second condition forces at least one read even if the writer finishes before this loop
    // starts.
    while (!done || reads == 0) {
        (void)stat.GetSerial();
        (void)stat.GetValue(KcpStatistics::StatTypeRtt, KcpStatistics::MathTypeVariance);
        // Changes the ignore list while the writer is logging, so that both sides use the logger
        // at once.
        KcpLogger::IgnoreLog(reads, 1);
        ++reads;
    }
    writer.join();
    EXPECT_EQ(stat.GetTotal(KcpStatistics::StatTypeUp), 2000);
    // Each of the 2000 rounds logs one Upload and one Download line.
    EXPECT_EQ(capture.Take().size(), 4000u);
}
