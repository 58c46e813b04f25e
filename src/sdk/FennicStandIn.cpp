/*
 * Turns each monitoring call into one line of text in the shared native call log and does nothing
 * else. Arguments are formatted by Text and Num, put together by Join where there are several, and
 * passed on by Record under the entry's own name. No state is kept here, so calls may come in any
 * order.
 */
#include "sdk/FennicStandIn.h"

#include <charconv>
#include <string>

#include "sdk/NativeStandIns.h"

namespace {

constexpr const char* kLibrary = "fennicbrannoc";

// Values are logged without quotes, so a null pointer and the literal text (null) look alike.
std::string Text(const char* s) { return s == nullptr ? std::string("(null)") : std::string(s); }

std::string Num(float v) {
    // Without a precision, to_chars writes the shortest text that reads back as the same float,
    // whatever the locale: 0.1f gives 0.1. It adds no terminator, hence the string built from a
    // range.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}
// Without this overload integers would convert to float and lose digits: 16777217 would be logged
// as 16777216.
std::string Num(std::int32_t v) { return std::to_string(v); }

template <class... V>
std::string Join(const V&... values) {
    // The space depends on the text so far, so an empty first value leaves no gap: "", "k", "1"
    // gives "k 1", while an empty middle value leaves two spaces.
    std::string out;
    ((out += (out.empty() ? "" : " ") + values), ...);
    return out;
}

void Record(const char* entry, std::string detail = {}) { sdk::NativeStandIns::Record(kLibrary, entry, std::move(detail)); }

}  // namespace

extern "C" {

void qapmNativePostFrame(std::int32_t frametime) { Record("qapmNativePostFrame", Num(frametime)); }
void qapmNativePostCoordinate(float x, float y, float z, float pitch, float yaw, float roll) {
    Record("qapmNativePostCoordinate", Join(Num(x), Num(y), Num(z), Num(pitch), Num(yaw), Num(roll)));
}
void qapmNativePostV1F(const char* category, const char* key, float a) {
    Record("qapmNativePostV1F", Join(Text(category), Text(key), Num(a)));
}
void qapmNativePostV2F(const char* category, const char* key, float a, float b) {
    Record("qapmNativePostV2F", Join(Text(category), Text(key), Num(a), Num(b)));
}
void qapmNativePostV3F(const char* category, const char* key, float a, float b, float c) {
    Record("qapmNativePostV3F", Join(Text(category), Text(key), Num(a), Num(b), Num(c)));
}
void qapmNativePostV1I(const char* category, const char* key, std::int32_t a) {
    Record("qapmNativePostV1I", Join(Text(category), Text(key), Num(a)));
}
void qapmNativePostV2I(const char* category, const char* key, std::int32_t a, std::int32_t b) {
    Record("qapmNativePostV2I", Join(Text(category), Text(key), Num(a), Num(b)));
}
void qapmNativePostV3I(const char* category, const char* key, std::int32_t a, std::int32_t b, std::int32_t c) {
    Record("qapmNativePostV3I", Join(Text(category), Text(key), Num(a), Num(b), Num(c)));
}
void qapmNativePostV1S(const char* category, const char* key, const char* value) {
    Record("qapmNativePostV1S", Join(Text(category), Text(key), Text(value)));
}
// Begin and end are not paired or counted; the log's order is the only record of nesting.
void qapmNativeBeginTupleWrap(const char* key) { Record("qapmNativeBeginTupleWrap", Text(key)); }
void qapmNativeEndTupleWrap() { Record("qapmNativeEndTupleWrap"); }
}
