/*
 * Blends quaternions and strings for an eased fraction. The quaternion overload weights both ends
 * and normalizes the sum; the string overload swaps leading code points and cuts only where
 * CodePointStarts says one begins.
 */
#include "middleware/tween/TweenValues.h"

#include <algorithm>
#include <vector>

namespace mw::tween::values {

engine::Quaternion Lerp(engine::Quaternion a, engine::Quaternion b, double e) {
    double d = engine::Quaternion::Dot(a, b);
    if (d < 0) {
        // A quaternion and its negation are the same rotation, so the flip picks the shorter arc.
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    double wa, wb;
    // Nearly parallel inputs make sin(theta) approach 0, so linear weights avoid that division.
    if (d > 0.9995) {
        wa = 1 - e;
        wb = e;
    } else {
        const double theta = std::acos(std::min(d, 1.0));
        const double s = std::sin(theta);
        wa = std::sin((1 - e) * theta) / s;
        wb = std::sin(e * theta) / s;
    }
    return engine::Quaternion::Normalize({static_cast<float>(a.x * wa + b.x * wb), static_cast<float>(a.y * wa + b.y * wb),
                                          static_cast<float>(a.z * wa + b.z * wb), static_cast<float>(a.w * wa + b.w * wb)});
}

namespace {
// Byte offsets of the code points of UTF-8 text (a stray byte counts as one code point).
std::vector<std::size_t> CodePointStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 || i == 0) starts.push_back(i);
    }
    return starts;
}
}  // namespace

std::string Lerp(const std::string& a, const std::string& b, double e) {
    const std::vector<std::size_t> bs = CodePointStarts(b);
    const double clamped = std::clamp(e, 0.0, 1.0);
    // Halfway from "abcde" to "VWXYZ", floor(0.5 * 5) = 2 gives "VWcde".
    const std::size_t n = std::min(bs.size(), static_cast<std::size_t>(std::floor(clamped * static_cast<double>(bs.size()))));
    std::string out = b.substr(0, n < bs.size() ? bs[n] : b.size());
    const std::vector<std::size_t> as = CodePointStarts(a);
    if (n < as.size()) out += a.substr(as[n]);
    return out;
}

}  // namespace mw::tween::values
