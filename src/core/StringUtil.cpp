/*
 * Parses, splits, joins, measures and reshapes UTF-8 text, and converts bytes to and from Base64.
 * The public number parsers answer blank text with a default and hand the rest to strict parsers,
 * which trim white space and throw FormatError or OverflowError. The list splitters call those
 * strict parsers on each piece and turn an exception into a log line and a partly filled result.
 * Work that depends on characters decodes to UTF-16 first, while scans for ASCII digits, braces or
 * separators run on the raw bytes. No call leaves state behind for the next.
 */
#include "core/StringUtil.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>

#include "core/StringUtf.h"

namespace Framework {

namespace {

constexpr const char* kBadFormat = "the text is not in the expected number or format form";

// Decides what counts as white space for both TrimUnits and IsEmpty, so text that IsEmpty calls
// blank is also text that trims to nothing in the parsers. Takes UTF-16 units, not UTF-8 bytes:
// 0x85 and 0xA0 are white space as units but occur as continuation bytes inside other characters.
bool IsWhiteSpaceUnit(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trims white space (as the number parsers and IsEmpty see it) from both ends.
std::u16string_view TrimUnits(std::u16string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsWhiteSpaceUnit(s[b])) ++b;
    while (e > b && IsWhiteSpaceUnit(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// ASCII-only text of a number once white space is gone; nullopt when anything else remains.
std::optional<std::string> NumberText(std::string_view source) {
    // The view from TrimUnits points into this string, so it has to stay a named local until the
    // loop ends.
    const std::u16string units = Utf8ToUtf16(source);
    const std::u16string_view t = TrimUnits(units);
    std::string out;
    out.reserve(t.size());
    for (char16_t c : t) {
        // Full-width digits such as U+FF11 and the U+FFFD left by broken UTF-8 are rejected here.
        // ASCII white space between digits passes through and fails the callers' own checks.
        if (c > 0x7F) return std::nullopt;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Parses in 64 bits and then narrows to U after a range check. For a byte, "255" passes, "256"
// throws OverflowError with the caller's message, and "2x" throws FormatError.
template <class U>
U ParseUnsigned(std::string_view source, const char* overflow) {
    std::optional<std::string> text = NumberText(source);
    if (!text || text->empty()) throw FormatError(kBadFormat);
    std::string_view t = *text;
    if (t.front() == '+') t.remove_prefix(1);
    bool negativeZero = false;
    if (!t.empty() && t.front() == '-') {
        // "-0" is a valid unsigned number; any other negative overflows.
        t.remove_prefix(1);
        negativeZero = true;
    }
    if (t.empty()) throw FormatError(kBadFormat);
    // from_chars stops quietly at the first character it can't use, so without this loop "12x"
    // would be read as 12.
    for (char c : t) {
        if (c < '0' || c > '9') throw FormatError(kBadFormat);
    }
    unsigned long long value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // When the digits exceed even 64 bits, from_chars leaves value at 0, so the error code must be
    // tested as well as the value.
    if (ec == std::errc::result_out_of_range || value > std::numeric_limits<U>::max()) throw OverflowError(overflow);
    if (negativeZero && value != 0) throw OverflowError(overflow);
    (void)ptr;
    return static_cast<U>(value);
}

}  // namespace

// Collects the sign apart from the digits, reads the digits as an unsigned magnitude and applies
// the sign last. Blank text is an error here; callers that want a default test IsEmpty first.
int StringUtil::ParseIntStrict(std::string_view source) {
    std::optional<std::string> text = NumberText(source);
    if (!text || text->empty()) throw FormatError(kBadFormat);
    std::string_view t = *text;
    bool negative = false;
    if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) throw FormatError(kBadFormat);
    for (char c : t) {
        if (c < '0' || c > '9') throw FormatError(kBadFormat);
    }
    unsigned long long magnitude = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude);
    (void)ptr;
    // The negative side reaches one further: "-2147483648" is accepted, while "2147483648" throws.
    const unsigned long long limit = negative ? 2147483648ULL : 2147483647ULL;
    if (ec == std::errc::result_out_of_range || magnitude > limit) {
        throw OverflowError("the number does not fit a 32-bit integer");
    }
    // The negation happens in 64 bits because 2147483648 does not fit an int before it is negated.
    return negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
}

// Leaves the grammar to from_chars, which takes plain and exponent forms such as "1.5" and "2e3"
// with '.' as the decimal point whatever the locale.
float StringUtil::ParseFloatStrict(std::string_view source) {
    std::optional<std::string> text = NumberText(source);
    if (!text || text->empty()) throw FormatError(kBadFormat);
    std::string_view t = *text;
    // from_chars accepts a leading '-' but no '+', so the plus is removed by hand. The test after
    // it stops "+-1" from being read as -1.
    if (t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-') throw FormatError(kBadFormat);
    }
    if (t.empty()) throw FormatError(kBadFormat);
    float value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) throw OverflowError("the number does not fit a 32-bit float");
    // Requiring ptr to reach the end rejects trailing text: "1.5x" would otherwise give 1.5.
    if (ec != std::errc() || ptr != t.data() + t.size()) throw FormatError(kBadFormat);
    return value;
}

// The default covers blank text only; malformed or oversized numbers still throw.
int StringUtil::ParseInt(std::string_view source, int defaultValue) {
    return IsEmpty(source) ? defaultValue : ParseIntStrict(source);
}

float StringUtil::ParseFloat(std::string_view source, float defaultValue) {
    return IsEmpty(source) ? defaultValue : ParseFloatStrict(source);
}

std::uint32_t StringUtil::ParseUint(std::string_view source) {
    if (IsEmpty(source)) return 0;
    return ParseUnsigned<std::uint32_t>(source, "the number does not fit an unsigned 32-bit integer");
}

std::uint8_t StringUtil::ParseByte(std::string_view source) {
    if (IsEmpty(source)) return 0;
    return ParseUnsigned<std::uint8_t>(source, "the number does not fit an unsigned byte");
}

// Finds each separator from the end of the previous one. With "a;" the last search starts at the
// text's length, finds nothing and adds the empty final piece, so a non-empty text with n
// separators gives n + 1 pieces.
std::vector<std::string> StringUtil::SplitToStrings(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

void StringUtil::LogSplitError(std::string_view text, char separator, const char* kind, const char* reason) {
    std::string message = "string \"";
    message.append(text).append("\" can't split to ").append(kind).append(" with separator '");
    message.push_back(separator);
    message.append("'\n").append(reason);
    CLogger::LogError(message);
}

// The result is sized and zeroed before parsing, so its length matches the number of pieces even
// after a failure: "1;x;3" at ';' gives 1, 0, 0 and one log line. Exceptions from the parser do
// not reach the caller.
std::vector<int> StringUtil::SplitToInts(std::string_view text, char separator) {
    const std::vector<std::string> pieces = SplitToStrings(text, separator);
    std::vector<int> out(pieces.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        try {
            out[i] = ParseIntStrict(pieces[i]);
        } catch (const std::exception& e) {
            LogSplitError(text, separator, "int[]", e.what());
            break;
        }
    }
    return out;
}

std::vector<float> StringUtil::SplitToFloats(std::string_view text, char separator) {
    // Blank text gives an empty list and no log. Without this test, a text of spaces would be one
    // piece that fails to parse.
    if (IsEmpty(text)) return {};
    const std::vector<std::string> pieces = SplitToStrings(text, separator);
    std::vector<float> out(pieces.size(), 0.0f);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        try {
            out[i] = ParseFloatStrict(pieces[i]);
        } catch (const std::exception& e) {
            LogSplitError(text, separator, "float[]", e.what());
            break;
        }
    }
    return out;
}

namespace {

// to_chars writes the shortest text that reads back as the same float, so 0.1f becomes "0.1". That
// is far shorter than the 32-byte buffer, which is why the error code is ignored.
std::string FloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, ptr);
}

template <class Range, class Text>
std::string Join(const Range& items, char separator, Text text) {
    std::string out;
    // A flag is used rather than out.empty(), because the first item may itself be empty: "" and
    // "b" at ';' must give ";b".
    bool first = true;
    for (const auto& item : items) {
        if (!first) out.push_back(separator);
        first = false;
        out.append(text(item));
    }
    return out;
}

}  // namespace

std::string StringUtil::FormatGeneral(float value) {
    // printf would write these values as "NAN" and "INF", so they take the same spelling as the
    // joined float lists.
    if (std::isnan(value) || std::isinf(value)) return FloatText(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(value));
    return buf;
}

std::string StringUtil::ConvertToString(std::span<const int> items, char separator) {
    return Join(items, separator, [](int v) { return std::to_string(v); });
}
std::string StringUtil::ConvertToString(const std::list<int>& items, char separator) {
    return Join(items, separator, [](int v) { return std::to_string(v); });
}
std::string StringUtil::ConvertToString(std::span<const float> items, char separator) {
    return Join(items, separator, FloatText);
}
std::string StringUtil::ConvertToString(const std::list<float>& items, char separator) {
    return Join(items, separator, FloatText);
}
std::string StringUtil::ConvertToString(std::span<const std::string> items, char separator) {
    return Join(items, separator, [](const std::string& s) -> const std::string& { return s; });
}

// Scans bytes until one settles the answer: an ASCII character that is not white space ends it
// with false, and the first byte above 0x7F forces a full decode.
bool StringUtil::IsEmpty(std::string_view text) {
    if (text.empty()) return true;
    // Fast path for the usual ASCII text.
    bool ascii = true;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Must come before the white space test, since a raw byte 0xA0 inside a multi-byte
        // character would otherwise pass for a no-break space.
        if (u > 0x7F) {
            ascii = false;
            break;
        }
        if (!IsWhiteSpaceUnit(u)) return false;
    }
    if (ascii) return true;
    return TrimUnits(Utf8ToUtf16(text)).empty();
}

bool StringUtil::IsChinese(std::string_view text) { return GetChineseCharNum(text) > 0; }

int StringUtil::GetChineseCharNum(std::string_view str) {
    int n = 0;
    for (char16_t c : Utf8ToUtf16(str)) n += (c >= 0x4E00 && c <= 0x9FA5) ? 1 : 0;
    return n;
}

// Approximates display width, with wide characters counted double: 'a' followed by U+4E2D gives 3.
// A character outside the basic plane is two surrogate units and so counts 4.
int StringUtil::GetLength(std::string_view str) {
    int n = 0;
    for (char16_t c : Utf8ToUtf16(str)) n += c > 0x80 ? 2 : 1;
    return n;
}

// A byte scan is enough because no byte of a multi-byte UTF-8 character equals an ASCII digit. A
// sign is skipped like other text: "x-12y3" gives 12.
int StringUtil::GetFirstInt(std::string_view str) {
    std::size_t b = 0;
    while (b < str.size() && (str[b] < '0' || str[b] > '9')) ++b;
    if (b == str.size()) return -1;
    std::size_t e = b;
    while (e < str.size() && str[e] >= '0' && str[e] <= '9') ++e;
    return ParseIntStrict(str.substr(b, e - b));
}

std::string StringUtil::removeNonBmpUnicode(std::string_view str) {
    return Utf16ToUtf8(RemoveUtf16Surrogates(Utf8ToUtf16(str)));
}

// Maps the first unit by fixed offsets for ASCII, Latin-1, Greek and Cyrillic, independent of the
// locale. Other first characters return the input bytes as they came. The decoded text has at
// least one unit here, because even an invalid byte yields U+FFFD.
std::string StringUtil::ChangeFirstLetterToUpper(std::string_view strChange) {
    if (strChange.empty()) return std::string(strChange);
    std::u16string units = Utf8ToUtf16(strChange);
    char16_t& c = units[0];
    if (c >= u'a' && c <= u'z') {
        c = static_cast<char16_t>(c - 0x20);
    } else if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
               (c >= 0x430 && c <= 0x44F)) {
        c = static_cast<char16_t>(c - 0x20);
    } else if (c >= 0x450 && c <= 0x45F) {
        // This Cyrillic row sits 0x50 above its capitals: U+0451 becomes U+0401.
        c = static_cast<char16_t>(c - 0x50);
    } else {
        return std::string(strChange);
    }
    return Utf16ToUtf8(units);
}

// Works in two passes, numbering the braces and then substituting. Pass bare "{}" only: the number
// goes in front of digits already there, so a second placeholder written "{1}" becomes "{11}".
// "}}" yields one '}', but "{{" turns into "{0{1" and throws. Inserted arguments are not scanned
// again, so they may contain braces.
std::string StringUtil::FormatString(std::string_view str, const std::vector<std::string>& args) {
    std::string numbered;
    numbered.reserve(str.size() + 8);
    int count = 0;
    for (char c : str) {
        numbered.push_back(c);
        if (c == '{') numbered.append(std::to_string(count++));
    }
    std::string out;
    out.reserve(numbered.size());
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        const char c = numbered[i];
        if (c == '}') {
            if (i + 1 < numbered.size() && numbered[i + 1] == '}') {
                out.push_back('}');
                ++i;
                continue;
            }
            throw FormatError(kBadFormat);
        }
        if (c != '{') {
            out.push_back(c);
            continue;
        }
        std::size_t j = i + 1;
        std::size_t index = 0;
        while (j < numbered.size() && numbered[j] >= '0' && numbered[j] <= '9') {
            index = index * 10 + static_cast<std::size_t>(numbered[j] - '0');
            // Stops a long run of digits before index can overflow.
            if (index > 1000000) throw FormatError(kBadFormat);
            ++j;
        }
        if (j >= numbered.size() || numbered[j] != '}') throw FormatError(kBadFormat);
        if (index >= args.size()) {
            throw FormatError("the format names an argument past the last one given");
        }
        out.append(args[index]);
        // Leaves i on the closing brace, and the loop's increment then steps past it.
        i = j;
    }
    return out;
}

std::string StringUtil::GenerateString(int codeCount) {
    if (codeCount <= 0) return "";
    // Local time in 100 ns ticks since 0001-01-01.
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    const long long unixTicks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() / 100;
    // Shifts the count from 1970 to year 1 and adds the zone offset, converted from seconds to
    // ticks: one hour east of UTC adds 36000000000.
    const long long t = unixTicks + 621355968000000000LL + static_cast<long long>(local.tm_gmtoff) * 10000000LL;
    std::mt19937 gen(static_cast<std::uint32_t>(static_cast<unsigned long long>(t | (t >> 1)) & 0xFFFFFFFFULL));
    std::string out;
    out.reserve(static_cast<std::size_t>(codeCount));
    for (int i = 0; i < codeCount; ++i) {
        const std::uint32_t r = gen() & 0x7FFFFFFFu;
        out.push_back((r & 1u) != 0 ? static_cast<char>('A' + r % 26) : static_cast<char>('0' + r % 10));
    }
    return out;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet. Gives -1 for characters outside it, including '=', which FromBase64
// handles before calling.
int DecodeUnit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string StringUtil::ToBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to unsigned char keep bytes above 0x7F from sign-extending and setting the
        // bits of their neighbours.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    // One or two bytes left over are padded with zero bits and '=': "M" gives "TQ==" and "Ma"
    // gives "TWE=".
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Drops spaces, tabs and line breaks, then decodes groups of four characters into up to three
// bytes. Empty or blank text decodes to an empty string.
std::string StringUtil::FromBase64(std::string_view text) {
    static constexpr const char* kBad =
        "the text is not padded standard Base64: a character outside the alphabet, a wrong length or misplaced padding";
    std::string units;
    units.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        units.push_back(c);
    }
    if (units.size() % 4 != 0) throw std::invalid_argument(kBad);
    std::string out;
    out.reserve(units.size() / 4 * 3);
    for (std::size_t i = 0; i < units.size(); i += 4) {
        const bool last = i + 4 == units.size();
        int pad = 0;
        int v[4];
        for (int k = 0; k < 4; ++k) {
            const char c = units[i + static_cast<std::size_t>(k)];
            if (c == '=') {
                // Padding may stand only in the last two places of the last group, as the first
                // byte needs two real characters.
                if (!last || k < 2) throw std::invalid_argument(kBad);
                ++pad;
                v[k] = 0;
                continue;
            }
            // Once a '=' is seen, the rest of the group must be '=' too, so "TQ=A" throws.
            if (pad > 0) throw std::invalid_argument(kBad);
            v[k] = DecodeUnit(c);
            if (v[k] < 0) throw std::invalid_argument(kBad);
        }
        const unsigned bits = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                              (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out.push_back(static_cast<char>((bits >> 16) & 0xFF));
        // Each '=' removes one output byte. Bits left over in the last real character are ignored,
        // so "TR==" decodes to "M" just as "TQ==" does.
        if (pad < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

}  // namespace Framework
