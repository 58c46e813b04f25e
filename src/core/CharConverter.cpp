#include "core/CharConverter.h"

#include <locale.h>

#include <array>
#include <cwctype>
#include <memory>
#include <string>

#include "core/StringUtf.h"
#include "core/TextLog.h"

namespace Framework {

namespace {

constexpr char16_t kFirstChinese = 0x4E00;
constexpr char16_t kLastChinese = 0x9FA5;
constexpr std::size_t kChineseCount = kLastChinese - kFirstChinese + 1;

// Traditional -> simplified, indexed by (c - U+4E00); 0 means "no entry". Only characters of the
// Chinese block are ever looked up, so that is all the table needs to cover. Main thread only.
std::array<char16_t, kChineseCount>& T2STable() {
    static std::array<char16_t, kChineseCount> table{};
    return table;
}

// Per-unit normalisation outside the Chinese block (width folding, then case folding), computed
// once so a lookup is one load.
struct FoldTable {
    std::unique_ptr<char16_t[]> folded = std::make_unique<char16_t[]>(0x10000);
    std::unique_ptr<char16_t[]> lower = std::make_unique<char16_t[]>(0x10000);

    FoldTable() {
        // The case tables of the C locale cover ASCII only; the UTF-8 one has them all.
        locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        for (std::uint32_t c = 0; c < 0x10000; ++c) {
            char16_t l = static_cast<char16_t>(c);
            if (IsUtf16Surrogate(l)) {
                // not a character on its own
            } else if (loc != static_cast<locale_t>(nullptr)) {
                if (iswupper_l(static_cast<wint_t>(c), loc)) {
                    const wint_t m = towlower_l(static_cast<wint_t>(c), loc);
                    if (m < 0x10000) {
                        l = static_cast<char16_t>(m);
                    }
                }
            } else if (c >= u'A' && c <= u'Z') {
                l = static_cast<char16_t>(c + (u'a' - u'A'));
            }
            lower[c] = l;
        }
        if (loc != static_cast<locale_t>(nullptr)) {
            freelocale(loc);
        }
        for (std::uint32_t c = 0; c < 0x10000; ++c) {
            folded[c] = lower[CharConverter::ToBanJiao(static_cast<char16_t>(c))];
        }
    }
};

const FoldTable& Folds() {
    static const FoldTable table;
    return table;
}

}  // namespace

char16_t CharConverter::ToBanJiao(char16_t c) {
    if (c == 0x3000) {
        return u' ';
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {
        return static_cast<char16_t>(c - 0xFEE0);
    }
    return c;
}

char16_t CharConverter::ToLowerIfUpper(char16_t c) { return Folds().lower[c]; }

char16_t CharConverter::Simplified(char16_t c) {
    if (!IsChinese(c)) {
        return c;
    }
    const char16_t s = T2STable()[c - kFirstChinese];
    return s != 0 ? s : c;
}

char16_t CharConverter::Convert(char16_t c) {
    // Width folding only ever yields ASCII, so a Chinese character is one before and after it.
    if (IsChinese(c)) {
        return Simplified(c);
    }
    return Folds().folded[c];
}

void CharConverter::ConvertAll(std::u16string_view text, char16_t* matchKeys, char16_t* lowerKeys) {
    const FoldTable& folds = Folds();
    const auto& t2s = T2STable();
    const char16_t* folded = folds.folded.get();
    const char16_t* lower = folds.lower.get();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        char16_t key;
        if (IsChinese(c)) {
            const char16_t s = t2s[c - kFirstChinese];
            key = s != 0 ? s : c;
        } else {
            key = folded[c];
        }
        matchKeys[i] = key;
        lowerKeys[i] = lower[key];
    }
}

void CharConverter::AddT2SChinese(std::u16string_view content) {
    auto& table = T2STable();
    int lineNo = 0;
    ForEachUtf16Line(content, [&](std::u16string_view line) {
        ++lineNo;
        const std::size_t eq = line.find(u'=');
        const std::u16string_view before = line.substr(0, eq);
        if (before.empty()) {
            textlog::Warning("CharConverter.AddT2SChinese: skipped line " + std::to_string(lineNo) +
                             (line.empty() ? " (empty)" : " (nothing before '='): " + Utf16ToUtf8(line)));
            return;
        }
        const char16_t traditional = before[0];
        // The first pair for a character wins. Only the Chinese block is ever looked up; a pair
        // for another character is accepted and has no effect, as before.
        if (IsChinese(traditional) && table[traditional - kFirstChinese] != 0) {
            return;
        }
        if (eq == std::u16string_view::npos || eq + 1 >= line.size()) {
            textlog::Warning("CharConverter.AddT2SChinese: skipped line " + std::to_string(lineNo) +
                             (eq == std::u16string_view::npos ? " (no '='): " : " (nothing after '='): ") +
                             Utf16ToUtf8(line));
            return;
        }
        if (IsChinese(traditional)) {
            table[traditional - kFirstChinese] = line[eq + 1];
        }
    });
}

}  // namespace Framework
