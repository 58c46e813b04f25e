// The pinyin and numeral helpers are called from any thread; each thread must get its own
// converter state.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/NumberConvertToChinese.h"
#include "core/PinyinConverter.h"

namespace {

TEST(PinyinConverterThreads, ConcurrentCallsAgree) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 500; ++i) {
                if (Framework::PinyinConverter::HZToPYSimple(std::string_view("中国abc你好")) != "ZGABCNH") ++wrong;
                if (Framework::PinyinConverter::HZToCode(std::string_view("啊")) != "A") ++wrong;
                if (Framework::NumberConvertToChinese::ConvertTo(100050000 + t) == "") ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
