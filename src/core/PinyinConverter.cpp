/*
 * Turns text into pinyin initials by encoding it to GB2312 and looking up each two-byte code in
 * the Bounds table. Text passes through Encode, which uses an iconv descriptor owned by the
 * current thread, and the resulting bytes go to InitialOf. HZToCode looks only at the first two
 * bytes, while HZToPYSimple walks the whole byte string. The UTF-8 overloads convert to UTF-16 and
 * then call the UTF-16 ones.
 */
#include "core/PinyinConverter.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "core/StringUtf.h"

namespace Framework {

// Entry i is where letter i starts and entry i + 1 is where it ends, so the values must never
// decrease. Equal neighbours give a letter an empty range: I (48119 to 48119), U and V can never
// be returned.
const std::array<int, 27> PinyinConverter::Bounds = {
    45217, 45253, 45761, 46318, 46826, 47010, 47297, 47614, 48119, 48119, 49062, 49324, 49896, 50371,
    50614, 50622, 50906, 51387, 51446, 52218, 52698, 52698, 52698, 52980, 53689, 54481, 55290};

namespace {

// One converter per thread: iconv descriptors carry state and must not be shared.
class Gb2312Encoder {
public:
    // The byte order is named explicitly because Encode passes the char16_t memory as it lies. A
    // failed open does not throw here; errno is saved at once, and each Encode call reports it.
    Gb2312Encoder() {
        const char* from = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
        cd_ = iconv_open("GB2312", from);
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            openError_ = errno;
        }
    }
    ~Gb2312Encoder() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd_);
        }
    }
    Gb2312Encoder(const Gb2312Encoder&) = delete;
    Gb2312Encoder& operator=(const Gb2312Encoder&) = delete;

    std::string Encode(std::u16string_view text) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::system_error(openError_, std::generic_category(), "no GB2312 converter");
        }
        // Returns the descriptor to its initial state, since an earlier call on this thread may
        // have ended in an exception.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // At most two bytes per UTF-16 unit.
        std::string out(text.size() * 2 + 4, '\0');
        char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
        std::size_t inLeft = text.size() * sizeof(char16_t);
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        while (inLeft > 0) {
            // iconv advances the pointers and counts even when it fails, so after an error `in`
            // stands at the offending unit and the output before it is kept.
            if (iconv(cd_, &in, &inLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) {
                continue;
            }
            if (errno == EILSEQ || errno == EINVAL) {
                // Not encodable (or a broken surrogate): one "?" for the character.
                const auto* unit = reinterpret_cast<const char16_t*>(in);
                std::size_t skip = sizeof(char16_t);
                // A surrogate pair is skipped as a whole so that it yields one "?" and not two.
                // The length is tested first, which keeps unit[1] inside the input.
                if (inLeft >= 2 * sizeof(char16_t) && unit[0] >= 0xD800 && unit[0] <= 0xDBFF && unit[1] >= 0xDC00 &&
                    unit[1] <= 0xDFFF) {
                    skip = 2 * sizeof(char16_t);
                }
                skip = std::min(skip, inLeft);
                in += skip;
                inLeft -= skip;
                if (dstLeft == 0) {
                    throw std::length_error("GB2312 output overflow");
                }
                *dst++ = '?';
                --dstLeft;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            } else {
                throw std::system_error(errno, std::generic_category(), "GB2312 conversion failed");
            }
        }
        // dstLeft is the unused tail, so this cuts the buffer to the bytes written.
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t cd_;
    int openError_ = 0;
};

std::string Encode(std::u16string_view text) {
    thread_local Gb2312Encoder encoder;
    return encoder.Encode(text);
}

// Ranges include their lower bound and exclude the upper. For 中, bytes 214 and 208 give 214 * 256
// + 208 = 54992, which lies in 54481..55289, so the result is Z. A code outside the table gives
// '\0'.
char InitialOf(unsigned first, unsigned second) {
    const int code = static_cast<int>(first * 256 + second);
    const auto& b = PinyinConverter::Bounds;
    for (int letter = 0; letter < 26; ++letter) {
        if (code >= b[letter] && code < b[letter + 1]) {
            return static_cast<char>('A' + letter);
        }
    }
    return '\0';
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Must be called from inside a catch handler: throw_with_nested attaches the exception being
// handled at that moment.
[[noreturn]] void RaiseWrapped() { std::throw_with_nested(std::runtime_error("错误:")); }

}  // namespace

std::string PinyinConverter::EncodeGB2312(std::u16string_view text) { return Encode(text); }

std::string PinyinConverter::HZToCode(std::u16string_view chineseStr) {
    try {
        const std::string bytes = Encode(chineseStr);
        if (bytes.size() < 2) {
            return {};
        }
        // An ASCII first byte gives at most 127 * 256 + 255 = 32767, below the first bound, so
        // text starting with a letter or digit returns empty here. The unsigned casts keep high
        // bytes from turning negative.
        const char letter = InitialOf(static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]));
        return letter != '\0' ? std::string(1, letter) : std::string();
    } catch (...) {
        RaiseWrapped();
    }
}

// The temporary UTF-16 string lives until the full expression ends, so the view stays valid
// throughout the call.
std::string PinyinConverter::HZToCode(std::string_view chineseStr) { return HZToCode(std::u16string_view(Utf8ToUtf16(chineseStr))); }

std::string PinyinConverter::HZToPYSimple(std::u16string_view chineseStr) {
    try {
        const std::string bytes = Encode(chineseStr);
        std::string out;
        const std::size_t n = bytes.size();
        // The step depends on the byte: one for ASCII, two for a Chinese character. 中a国 is five
        // bytes and gives "ZAG". The "?" put in for unencodable characters is dropped by the
        // alphanumeric test.
        for (std::size_t i = 0; i < n;) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (i == n - 1 || b < 0x80) {
                // A single byte: only ASCII letters and digits are kept. (A lone high byte can only
                // be the last one, which a GB2312 encoding never ends with.)
                if (IsAsciiAlnum(b)) {
                    out.push_back(ToUpperAscii(static_cast<char>(b)));
                }
                ++i;
            } else {
                const char letter = InitialOf(b, static_cast<unsigned char>(bytes[i + 1]));
                if (letter != '\0') {
                    out.push_back(letter);
                }
                i += 2;
            }
        }
        return out;
    } catch (...) {
        RaiseWrapped();
    }
}

std::string PinyinConverter::HZToPYSimple(std::string_view chineseStr) {
    return HZToPYSimple(std::u16string_view(Utf8ToUtf16(chineseStr)));
}

}  // namespace Framework
