// A whole part and a percentage part packed in one integer: with the default divisors 1000 and
// 100, 12345 is 12 whole units and 3.45 (a percentage of 345). Arithmetic goes field by field.
#pragma once

#include <cstdint>
#include <string>

namespace Framework {

class ComplexValue {
public:
    // All zero, divisors included (Reset repairs zero divisors).
    ComplexValue() = default;
    // Divisors 1000 and 100.
    explicit ComplexValue(std::int32_t value);
    // std::domain_error when fixedDivisor or percentDivisor is 0.
    ComplexValue(std::int32_t value, std::int32_t fixedDivisor, std::int32_t percentDivisor);
    // Both values 0.
    ComplexValue(std::int32_t integerDivisor, std::int32_t decimalDivisor);

    std::int32_t IntegerValue() const { return integerValue; }
    float DecimalValue() const { return decimalValue; }

    // Recomputes both values from value with the current divisors (1000 and 100 first when
    // either is 0).
    void Reset(std::int32_t value);

    // integerValue × integerDivisor + round(decimalValue × decimalDivisor). std::overflow_error
    // when decimalValue is at least integerDivisor / decimalDivisor (the percentage would spill
    // into the whole part) or the result leaves the 32-bit range; std::domain_error for a zero
    // decimalDivisor.
    std::int32_t ToInt() const;
    bool IsPercentage() const { return decimalValue > 0; }
    // "345%" for a percentage, else the whole part ("12").
    std::string ToString() const;
    std::int32_t GetHashCode() const { return ToInt(); }
    bool Equals(const ComplexValue& other) const { return *this == other; }

    // Results outside the 32-bit range raise std::overflow_error.
    ComplexValue operator-() const;
    friend ComplexValue operator+(const ComplexValue& a, const ComplexValue& b);
    friend ComplexValue operator-(const ComplexValue& a, const ComplexValue& b);
    friend ComplexValue operator*(const ComplexValue& a, float d);
    friend ComplexValue operator*(float d, const ComplexValue& a) { return a * d; }
    friend ComplexValue operator/(const ComplexValue& a, float d);
    // Compares the two values only; the divisors take no part.
    friend bool operator==(const ComplexValue& a, const ComplexValue& b) {
        return a.integerValue == b.integerValue && a.decimalValue == b.decimalValue;
    }

    std::int32_t integerValue = 0;
    float decimalValue = 0;
    std::int32_t integerDivisor = 0;
    std::int32_t decimalDivisor = 0;

private:
    void Compute(std::int32_t value);
};

}  // namespace Framework
