/*
 * Writes numbers as Chinese numerals. The int and float overloads first make decimal text, and the
 * text overload does the work: it checks the form, cuts the integer part into groups of four
 * digits, words each group and joins them from the lowest up with 万 and 亿. The fraction is spelled
 * digit by digit and appended, and a leading 一十 is shortened at the end. A numeral takes several
 * bytes, so text is cut by the length of a numeral and never by single chars.
 */
#include "core/NumberConvertToChinese.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace Framework {

// Indices 0 to 9 are the digits themselves, so a digit is its own index; ConvertTo also relies on
// index 12 being 千.
const std::array<std::string_view, 15> NumberConvertToChinese::ChnNum = {
    "零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "百", "千", "万", "亿"};
// Indexed by the position inside a group of four, counted from the ones.
const std::array<std::string_view, 4> NumberConvertToChinese::Union = {"", "十", "百", "千"};

namespace {

constexpr std::string_view kZero = "零";
constexpr std::string_view kDot = "点";
constexpr std::string_view kNegative = "负";
constexpr std::string_view kWan = "万";
constexpr std::string_view kYi = "亿";
// Decimal numbers carry at most 28 fraction digits.
constexpr std::size_t kMaxScale = 28;

void RemoveAll(std::string& s, std::string_view what) {
    for (std::size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos)) {
        s.erase(pos, what.size());
    }
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop for ever.
void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size())) {
        s.replace(pos, what.size(), with);
    }
}

bool AllDigits(std::string_view s) {
    // Refusing empty text is what makes ConvertTo reject "5.", ".5" and a lone "-".
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Rounds the digit string (an integer) half to even at keep digits; returns the kept digits, one
// longer when the rounding carried out of the top.
std::string RoundDigits(const std::string& digits, std::size_t keep) {
    if (digits.size() <= keep) {
        return digits;
    }
    std::string kept = digits.substr(0, keep);
    const char next = digits[keep];
    const bool restNonZero = digits.find_first_not_of('0', keep + 1) != std::string::npos;
    const bool lastOdd = !kept.empty() && ((kept.back() - '0') % 2 == 1);
    // A tie goes to the even digit: "125" kept to 2 digits gives "12", "135" gives "14".
    if (next > '5' || (next == '5' && (restNonZero || lastOdd))) {
        int i = static_cast<int>(kept.size()) - 1;
        // The carry turns trailing nines into zeros; "996" kept to 2 digits runs off the top and
        // becomes "100".
        while (i >= 0 && kept[i] == '9') {
            kept[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++kept[i];
        } else {
            kept.insert(kept.begin(), '1');
        }
    }
    return kept;
}

}  // namespace

// Gives plain decimal text without an exponent, rounded to seven significant digits: 1234.5 prints
// as 1.234500e+03, the digits 1234500 are split after the fourth, and the result is "1234.5".
// 16777216 comes out as "16777220".
std::string NumberConvertToChinese::FloatToDecimalText(float num) {
    if (!std::isfinite(num)) {
        throw std::overflow_error("NumberConvertToChinese: the float is not a finite number");
    }
    if (num == 0.0f) {
        return "0";
    }
    // Seven significant digits: d.dddddde±x
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(num));
    std::string_view text(buf);
    const bool negative = text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // value = 0.digits × 10^(exponent + 1); split into integer and fraction digits.
    const int pointAt = exponent + 1;
    std::string integerPart;
    std::string fraction;
    // For 0.05 the exponent is -2 and pointAt is -1, so one zero goes before the digits and the
    // fraction starts 05.
    if (pointAt <= 0) {
        integerPart = "0";
        fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
        integerPart = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    } else {
        integerPart = digits.substr(0, static_cast<std::size_t>(pointAt));
        fraction = digits.substr(static_cast<std::size_t>(pointAt));
    }
    if (fraction.size() > kMaxScale) {
        std::string all = RoundDigits(integerPart + fraction, integerPart.size() + kMaxScale);
        // The split is counted from the right, because rounding can make the text one digit longer
        // at the front.
        integerPart = all.substr(0, all.size() - kMaxScale);
        fraction = all.substr(all.size() - kMaxScale);
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    // A tiny value can round away completely: -1e-30 has only zeros left after 28 fraction digits
    // and must give "0", not "-0".
    const bool isZero = integerPart.find_first_not_of('0') == std::string::npos && fraction.empty();
    std::string out = negative && !isZero ? "-" : "";
    out += integerPart;
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return out;
}

// The sign is handled as text and the digits are parsed as 64 bits, so the lowest int needs no
// negation that would overflow. The temporary string lives until the call returns, so the view
// stays valid.
std::string NumberConvertToChinese::ConvertTo(int num) { return ConvertTo(std::string_view(std::to_string(num))); }

std::string NumberConvertToChinese::ConvertTo(float num) { return ConvertTo(std::string_view(FloatToDecimalText(num))); }

std::string NumberConvertToChinese::ConvertTo(std::string_view arabNum) {
    std::string_view body = arabNum;
    const bool minus = !body.empty() && body.front() == '-';
    if (minus) {
        body.remove_prefix(1);
    }
    const std::size_t dot = body.find('.');
    const std::string_view integerText = body.substr(0, dot);
    const bool hasFraction = dot != std::string_view::npos;
    const std::string_view fractionText = hasFraction ? body.substr(dot + 1) : std::string_view();
    if (!AllDigits(integerText) || (hasFraction && !AllDigits(fractionText))) {
        throw std::invalid_argument("NumberConvertToChinese: not a decimal number: " + std::string(arabNum));
    }
    // The minus counts only if some digit is not zero, so "-0.00" gives 零 without 负.
    const bool negative = minus && body.find_first_not_of("0.") != std::string_view::npos;

    std::int64_t n = 0;
    // Large floats can fail here too, since their text may exceed the 64-bit range.
    const auto parsed = std::from_chars(integerText.data(), integerText.data() + integerText.size(), n);
    if (parsed.ec != std::errc() || parsed.ptr != integerText.data() + integerText.size()) {
        throw std::overflow_error("NumberConvertToChinese: the integer part does not fit a 64-bit integer: " +
                                  std::string(arabNum));
    }
    const std::string fraction = hasFraction ? GetDotPart(fractionText) : std::string();

    // Counted from the parsed value, so leading zeros in the text create no empty groups. 10005
    // has 5 digits and gives 2 groups, 5 and then 1, lowest first.
    const int digitCount = static_cast<int>(std::to_string(n).size());
    const int groupCount = (digitCount - 1) / 4 + 1;
    std::vector<int> groups;
    for (int i = 0; i < groupCount; ++i) {
        groups.push_back(static_cast<int>(n % 10000));
        n /= 10000;
    }

    std::string result = GetThousandPart(groups[0]);
    std::string below = result;  // the text of the group just below the one being added
    for (int i = 1; i < groupCount; ++i) {
        const std::string text = GetThousandPart(groups[i]);
        // No 零 joins the groups when the lower one starts with a thousands digit or is empty.
        const std::string_view fill =
            (below.find(ChnNum[12]) != std::string::npos || below == kZero) ? std::string_view() : kZero;
        std::string head = text;
        switch (i) {
            case 1:
                if (result == kZero) {
                    result.clear();
                }
                head += kWan;
                break;
            case 2:
                // The text of a group that is not zero never ends in 零, so 零万 can only be an empty
                // group. 100000005 is 零万零五 at this point, loses 零万 and becomes 一亿零五.
                RemoveAll(result, "零万");
                head += kYi;
                break;
            case 3:
                // Here 亿 must stay, because the group above counts in 万亿: 1000000000000 becomes
                // 一万亿.
                ReplaceAll(result, "零亿", kYi);
                head += kWan;
                break;
            // Only i = 4 gets here, as a 64-bit integer has at most 19 digits and so five groups.
            default:
                RemoveAll(result, "零万");
                head += kYi;
                break;
        }
        head += fill;
        result = head + result;
        below = text;
    }

    std::string out = negative ? std::string(kNegative) : std::string();
    out += result;
    out += fraction;
    return TenToNineteen(std::move(out));
}

// Works from the ones upwards and puts each piece in front. A run of inner zeros gives one 零 and
// trailing zeros give none: 1001 is 一千零一, 1010 is 一千零一十, 1000 is 一千. Zeros above the top digit are
// not written, which is why ConvertTo adds the joining 零 itself.
std::string NumberConvertToChinese::GetThousandPart(int number) {
    if (number < 0 || number > 9999) {
        throw std::out_of_range("NumberConvertToChinese.GetThousandPart: not a group of four digits: " +
                                std::to_string(number));
    }
    if (number == 0) {
        return std::string(kZero);
    }
    std::string out;
    bool belowWasZero = false;
    for (int p = 0; number > 0; ++p, number /= 10) {
        const int d = number % 10;
        if (d != 0) {
            out.insert(0, std::string(ChnNum[d]) + std::string(Union[p]));
        } else if (p >= 1 && !belowWasZero) {
            out.insert(0, kZero);
        }
        belowWasZero = d == 0;
    }
    return out;
}

std::string NumberConvertToChinese::GetDotPart(std::string_view dotPart) {
    std::string out(kDot);
    for (char c : dotPart) {
        if (c < '0' || c > '9') {
            throw std::invalid_argument("NumberConvertToChinese.GetDotPart: not a digit: " + std::string(dotPart));
        }
        out += ChnNum[c - '0'];
    }
    // Trailing zeros go one whole numeral at a time: "50" gives 点五. For "00" only the point
    // remains, and it is cleared so that no bare 点 is appended.
    while (out.size() >= kZero.size() && out.compare(out.size() - kZero.size(), kZero.size(), kZero) == 0) {
        out.erase(out.size() - kZero.size());
    }
    if (out == kDot) {
        out.clear();
    }
    return out;
}

// Looks only at the front: 一十二 becomes 十二 and 一十万 becomes 十万, while 一百一十 stays as it is.
std::string NumberConvertToChinese::TenToNineteen(std::string result) {
    constexpr std::string_view kOneTen = "一十";
    if (result.compare(0, kOneTen.size(), kOneTen) == 0) {
        result.erase(0, ChnNum[1].size());
    }
    return result;
}

}  // namespace Framework
