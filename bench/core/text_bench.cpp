// Word filter throughput: masking 1 MiB of mixed Chinese and Latin text against 10,000 words, and
// the containment check on a chat-sized message.
#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/DirtyWordFilter.h"
#include "core/StringUtf.h"

namespace {

// With kChinesePool this spans 0x4E00 to 0x59B7. Each of these characters is one UTF-16 unit and
// three UTF-8 bytes.
constexpr char16_t kFirstChinese = 0x4E00;
constexpr int kChinesePool = 3000;  // about the set of characters in everyday use

// The filter is loaded from the same words that Text plants, so the generated text is sure to
// contain listed words.
struct Fixture {
    std::vector<std::u16string> words;
    Framework::DirtyWordFilter filter;

    Fixture() {
        std::mt19937 rng(1234);
        std::uniform_int_distribution<int> chinese(0, kChinesePool - 1);
        std::uniform_int_distribution<int> latin('a', 'z');
        std::u16string list;
        for (int i = 0; i < 10000; ++i) {
            std::u16string w;
            // Even entries get 2 to 4 Chinese characters and odd ones 3 to 8 Latin letters, 5,000
            // of each kind. Repeats are not removed.
            if (i % 2 == 0) {
                const int n = 2 + static_cast<int>(rng() % 3);
                for (int k = 0; k < n; ++k) w.push_back(static_cast<char16_t>(kFirstChinese + chinese(rng)));
            } else {
                const int n = 3 + static_cast<int>(rng() % 6);
                for (int k = 0; k < n; ++k) w.push_back(static_cast<char16_t>(latin(rng)));
            }
            list += w;
            list += u'\n';
            words.push_back(std::move(w));
        }
        filter.AddContent(std::u16string_view(list));
    }

    // Runs of Chinese and of Latin words with blanks and punctuation; about one listed word per
    // 200 characters.
    std::u16string Text(std::size_t units, unsigned seed) const {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> chinese(0, kChinesePool - 1);
        std::uniform_int_distribution<int> latin('a', 'z');
        const char16_t punct[] = u" ,.!?\uFF0C\u3002 ";
        std::u16string text;
        while (text.size() < units) {
            // Of the 200 values, 0 plants a word, 1 to 99 add a Chinese character, 100 to 179 a
            // Latin letter and 180 to 199 punctuation.
            const unsigned pick = rng() % 200;
            if (pick == 0) {
                text += words[rng() % words.size()];
            } else if (pick < 100) {
                text.push_back(static_cast<char16_t>(kFirstChinese + chinese(rng)));
            } else if (pick < 180) {
                text.push_back(static_cast<char16_t>(latin(rng)));
            } else {
                // The literal has 8 characters before its terminating zero, which the modulus
                // keeps out. The blank is in it twice and so comes up twice as often.
                text.push_back(punct[rng() % 8]);
            }
        }
        // A planted word can run past the end, so the text is cut to the exact length.
        text.resize(units);
        return text;
    }
};

// Built on the first call and shared by both benchmarks, which fetch it before their timed loops.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_FilterMixedText(benchmark::State& state) {
    Fixture& f = Shared();
    // 1 MiB of UTF-8.
    std::string text = Framework::Utf16ToUtf8(f.Text(600000, 99));
    // 600,000 units of this mix come to roughly 1.2 million bytes, so this shortens the text. A
    // smaller unit count could make it pad with zero bytes instead.
    text.resize(1 << 20);
    text = Framework::Utf16ToUtf8(Framework::Utf8ToUtf16(text));  // drop a character cut in half
    auto& filter = f.filter;
    bool matched = false;
    std::optional<std::string> masked;
    for (auto _ : state) {
        filter.Filter(std::string_view(text), matched, masked);
        benchmark::DoNotOptimize(masked);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FilterMixedText)->Unit(benchmark::kMillisecond);

void BM_CheckWithoutFilterMessage(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string message = Framework::Utf16ToUtf8(f.Text(100, 7));
    auto& filter = f.filter;
    for (auto _ : state) {
        // The copy is made inside the loop, so its cost is part of the figure.
        std::string text = message;
        benchmark::DoNotOptimize(filter.CheckWithoutFilter(text));
    }
}
BENCHMARK(BM_CheckWithoutFilterMessage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
