/*
 * Splits an integer into a whole part and a scaled remainder, and joins them again. Compute does
 * the split for the constructors that take a value and for Reset, and ToInt is its inverse. The
 * operators work on the two parts separately, with no carry between them, so a result may hold a
 * remainder that ToInt refuses. Whole-part arithmetic runs in a wider type and is range-checked
 * before it is narrowed to 32 bits.
 */
#include "core/ComplexValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Framework {

namespace {

constexpr std::int32_t kDefaultIntegerDivisor = 1000;
constexpr std::int32_t kDefaultDecimalDivisor = 100;

// Callers must do the arithmetic in 64 bits first; a sum already wrapped in 32 bits would pass
// this test.
std::int32_t Checked(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("ComplexValue: value outside the 32-bit range");
    }
    return static_cast<std::int32_t>(v);
}

// Toward zero, as an integer cast does, but an error instead of a wrapped value out of range.
std::int32_t Truncate(double v) {
    // The test is negated so that NaN, which fails both comparisons, is rejected too. The bounds
    // are open because 2147483647.9 still truncates to a value that fits.
    if (!(v > -2147483649.0 && v < 2147483648.0)) {
        throw std::overflow_error("ComplexValue: value outside the 32-bit range");
    }
    return static_cast<std::int32_t>(v);
}

// Nearest integer, halves to the even neighbour.
std::int32_t RoundHalfEven(double v) {
    // NaN would slip through the range test below, as its comparisons are false.
    if (!std::isfinite(v)) {
        throw std::overflow_error("ComplexValue: value outside the 32-bit range");
    }
    double r = std::floor(v);
    const double diff = v - r;
    // An exact half goes up only from an odd floor: 2.5 stays at 2, 3.5 becomes 4, and -2.5 has
    // floor -3 and becomes -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) {
        r += 1.0;
    }
    if (r < -2147483648.0 || r > 2147483647.0) {
        throw std::overflow_error("ComplexValue: value outside the 32-bit range");
    }
    return static_cast<std::int32_t>(r);
}

void RequireDivisor(std::int32_t divisor) {
    if (divisor == 0) {
        throw std::domain_error("ComplexValue: divisor is 0");
    }
}

}  // namespace

ComplexValue::ComplexValue(std::int32_t value) : ComplexValue(value, kDefaultIntegerDivisor, kDefaultDecimalDivisor) {}

ComplexValue::ComplexValue(std::int32_t value, std::int32_t fixedDivisor, std::int32_t percentDivisor)
    : integerDivisor(fixedDivisor), decimalDivisor(percentDivisor) {
    Compute(value);
}

// Divisors are not checked here; a zero decimalDivisor shows up later, when ToInt throws.
ComplexValue::ComplexValue(std::int32_t integerDivisor_, std::int32_t decimalDivisor_)
    : integerDivisor(integerDivisor_), decimalDivisor(decimalDivisor_) {}

void ComplexValue::Reset(std::int32_t value) {
    // One zero divisor replaces both, so 0 and 50 become 1000 and 100.
    if (integerDivisor == 0 || decimalDivisor == 0) {
        integerDivisor = kDefaultIntegerDivisor;
        decimalDivisor = kDefaultDecimalDivisor;
    }
    Compute(value);
}

void ComplexValue::Compute(std::int32_t value) {
    RequireDivisor(integerDivisor);
    RequireDivisor(decimalDivisor);
    // Division truncates toward zero, so the rest keeps the sign of value: -12345 gives -12 and
    // -345, stored as -3.45. The check catches the lowest 32-bit value divided by -1.
    integerValue = Checked(static_cast<std::int64_t>(value) / integerDivisor);
    const std::int64_t rest = static_cast<std::int64_t>(value) - static_cast<std::int64_t>(integerValue) * integerDivisor;
    decimalValue = static_cast<float>(rest) / static_cast<float>(decimalDivisor);
}

std::int32_t ComplexValue::ToInt() const {
    RequireDivisor(decimalDivisor);
    // With 1000 and 100 the limit is 10, the point where the remainder would amount to another
    // whole unit.
    const float limit = static_cast<float>(Checked(static_cast<std::int64_t>(integerDivisor) / decimalDivisor));
    if (decimalValue >= limit) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, decimalValue).ptr;
        throw std::overflow_error("the percent=" + std::string(text, end) + " convert to int will cause overflow !!!");
    }
    const float percent = decimalValue * static_cast<float>(decimalDivisor);
    // Rounding, not truncation, restores the remainder, because 3.45 has no exact float form and
    // the product may land just beside 345.
    return Checked(static_cast<std::int64_t>(integerValue) * integerDivisor + RoundHalfEven(percent));
}

std::string ComplexValue::ToString() const {
    if (decimalValue > 0) {
        return std::to_string(RoundHalfEven(decimalValue * static_cast<float>(decimalDivisor))) + "%";
    }
    return std::to_string(integerValue);
}

ComplexValue ComplexValue::operator-() const {
    ComplexValue r = *this;
    // Widened first because the lowest 32-bit value has no positive counterpart.
    r.integerValue = Checked(-static_cast<std::int64_t>(integerValue));
    r.decimalValue = -decimalValue;
    return r;
}

ComplexValue operator+(const ComplexValue& a, const ComplexValue& b) {
    // The larger divisor of each kind is kept and the values are not rescaled. Adding 1600 to
    // itself gives 2 and 12, which ToInt rejects because 12 is not below 10.
    ComplexValue r(std::max(a.integerDivisor, b.integerDivisor), std::max(a.decimalDivisor, b.decimalDivisor));
    r.integerValue = Checked(static_cast<std::int64_t>(a.integerValue) + b.integerValue);
    r.decimalValue = a.decimalValue + b.decimalValue;
    return r;
}

ComplexValue operator-(const ComplexValue& a, const ComplexValue& b) {
    // Nothing is borrowed from the whole part: 2100 - 1500 gives 1 and -4, which ToInt still joins
    // to 600.
    ComplexValue r(std::max(a.integerDivisor, b.integerDivisor), std::max(a.decimalDivisor, b.decimalDivisor));
    r.integerValue = Checked(static_cast<std::int64_t>(a.integerValue) - b.integerValue);
    r.decimalValue = a.decimalValue - b.decimalValue;
    return r;
}

ComplexValue operator*(const ComplexValue& a, float d) {
    ComplexValue r = a;
    // The fraction cut off here is not moved to decimalValue: 1500, held as 1 and 5, times 0.5
    // gives 0 and 2.5.
    r.integerValue = Truncate(static_cast<float>(a.integerValue) * d);
    r.decimalValue = a.decimalValue * d;
    return r;
}

ComplexValue operator/(const ComplexValue& a, float d) {
    ComplexValue r = a;
    // Dividing by zero yields an infinity or NaN, which Truncate turns into std::overflow_error.
    r.integerValue = Truncate(static_cast<float>(a.integerValue) / d);
    r.decimalValue = a.decimalValue / d;
    return r;
}

}  // namespace Framework
