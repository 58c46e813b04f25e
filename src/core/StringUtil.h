// Static text helpers: number and enumeration parsing with defaults, splitting and joining at one
// separator character, measurements and tests, and an object's Base64 text form. Texts are UTF-8;
// every length, index and character test counts UTF-16 code units. Stateless; any thread.
//
// The object text form is a type-bound codec: Serialize<T> writes the JSON of a T (through the
// nlohmann::json to_json/from_json of T) as Base64, and Desrialize<T> reads only a T back. Stored
// text can never make it create any other type.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CLogger.h"

namespace Framework {

// Raised for text that is not a number of the required kind.
class FormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
// Raised for a number outside the range of its kind.
class OverflowError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// What ParseEnum needs to know of an enumeration: specialise with the type's name and members.
//   template <> struct EnumMembers<Color> {
//       static constexpr const char* name = "Color";
//       static constexpr Color values[] = {Color::Red, Color::Green};
//   };
template <class T>
struct EnumMembers;

class StringUtil {
public:
    static int ParseInt(std::string_view source) { return ParseInt(source, 0); }
    static int ParseInt(std::string_view source, int defaultValue);
    static float ParseFloat(std::string_view source) { return ParseFloat(source, 0.0f); }
    static float ParseFloat(std::string_view source, float defaultValue);
    static std::uint32_t ParseUint(std::string_view source);
    static std::uint8_t ParseByte(std::string_view source);

    template <class T>
    static T ParseEnum(std::string_view source);
    template <class T>
    static T ParseEnum(std::string_view source, T defaultValue) {
        return IsEmpty(source) ? defaultValue : ParseEnum<T>(source);
    }

    // Empty pieces are kept: "a;;b;" at ';' gives a, "", b, "". Empty text gives no pieces.
    static std::vector<std::string> SplitToStrings(std::string_view text, char separator);
    // At the first piece that is no number: an error log, that piece and the rest stay 0.
    static std::vector<int> SplitToInts(std::string_view text, char separator);
    static std::vector<float> SplitToFloats(std::string_view text, char separator);

    static std::string ConvertToString(std::span<const int> items, char separator);
    static std::string ConvertToString(const std::vector<int>& items, char separator) {
        return ConvertToString(std::span<const int>(items), separator);
    }
    static std::string ConvertToString(const std::list<int>& items, char separator);
    static std::string ConvertToString(std::span<const float> items, char separator);
    static std::string ConvertToString(const std::vector<float>& items, char separator) {
        return ConvertToString(std::span<const float>(items), separator);
    }
    static std::string ConvertToString(const std::list<float>& items, char separator);
    static std::string ConvertToString(std::span<const std::string> items, char separator);
    static std::string ConvertToString(const std::vector<std::string>& items, char separator) {
        return ConvertToString(std::span<const std::string>(items), separator);
    }
    // Objects by their text form (operator<<); a null element adds nothing.
    template <class P>
        requires requires(const P& p) { p == nullptr; *p; }
    static std::string ConvertToString(const std::vector<P>& items, char separator);

    // True for a text that is empty after trimming white space from both ends.
    // A float in the general number format of labels: at most 7 significant digits, no trailing
    // zeros, and beyond that the exponent form "1.234568E+07" (likewise "1E-05").
    static std::string FormatGeneral(float value);

    static bool IsEmpty(std::string_view text);
    // True when some code unit lies in U+4E00..U+9FA5.
    static bool IsChinese(std::string_view text);
    // The code units in U+4E00..U+9FA5.
    static int GetChineseCharNum(std::string_view str);
    // Code units, plus one for every unit above U+0080.
    static int GetLength(std::string_view str);
    // The first run of ASCII digits as a number; -1 without digits. OverflowError past 32 bits.
    static int GetFirstInt(std::string_view str);
    template <class T>
    static std::string ToStringSafe(const T* obj) {
        if (obj == nullptr) return "";
        std::ostringstream out;
        out << *obj;
        return out.str();
    }
    // Drops every character outside the basic plane.
    static std::string removeNonBmpUnicode(std::string_view str);
    static std::string ChangeFirstLetterToUpper(std::string_view strChange);
    // Numbers every '{' in order ("{}" -> "{0}", "{1}", ...), then replaces each "{n}" with args[n].
    static std::string FormatString(std::string_view str, const std::vector<std::string>& args);
    // codeCount random upper-case ASCII letters and digits.
    static std::string GenerateString(int codeCount);

    // Base64 (standard alphabet, padded) of the object's JSON; nullopt with a warning for null.
    template <class T>
    static std::optional<std::string> Serialize(const T* obj);
    template <class T>
    static std::optional<std::string> Serialize(const T& obj) {
        return Serialize<T>(&obj);
    }
    // The T that Serialize wrote; nullopt for empty text and for a JSON null. Bad text raises,
    // or with isInterruptException is logged as an error and gives nullopt.
    template <class T>
    static std::optional<T> Desrialize(std::string_view str, bool isInterruptException);

    static std::string ToBase64(std::string_view bytes);
    // std::invalid_argument for text that is not padded standard Base64.
    static std::string FromBase64(std::string_view text);

private:
    static int ParseIntStrict(std::string_view source);
    static float ParseFloatStrict(std::string_view source);
    static void LogSplitError(std::string_view text, char separator, const char* kind, const char* reason);
};

template <class T>
T StringUtil::ParseEnum(std::string_view source) {
    if (!IsEmpty(source)) {
        const int number = ParseIntStrict(source);
        for (T member : EnumMembers<T>::values) {
            if (static_cast<long long>(member) == number) return member;
        }
    }
    throw std::invalid_argument(std::string("unknown ") + EnumMembers<T>::name + " " + std::string(source));
}

template <class P>
    requires requires(const P& p) { p == nullptr; *p; }
std::string StringUtil::ConvertToString(const std::vector<P>& items, char separator) {
    std::ostringstream out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out << separator;
        if (!(items[i] == nullptr)) out << *items[i];
    }
    return out.str();
}

template <class T>
std::optional<std::string> StringUtil::Serialize(const T* obj) {
    if (obj == nullptr) {
        CLogger::LogWarn("The serialize obj is null.");
        return std::nullopt;
    }
    try {
        nlohmann::json j = *obj;
        return ToBase64(j.dump());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Serialize fail, reason: ") + e.what());
    }
}

template <class T>
std::optional<T> StringUtil::Desrialize(std::string_view str, bool isInterruptException) {
    if (str.empty()) return std::nullopt;
    try {
        const nlohmann::json j = nlohmann::json::parse(FromBase64(str));
        if (j.is_null()) return std::nullopt;
        return j.template get<T>();
    } catch (const std::exception& e) {
        if (!isInterruptException) throw;
        CLogger::LogError(std::string("Deserialize fail, reason: ") + e.what());
        return std::nullopt;
    }
}

}  // namespace Framework
