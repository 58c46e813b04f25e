/*
 * Computes rotations, 4x4 transforms, HSV colours and damped motion for the engine's value types.
 * Euler angles, axis and angle, and look directions are turned into quaternions, and
 * Matrix4x4::Rotate turns a quaternion into the matrix that TRS and EulerAngles build on. Vectors
 * and quaternions too short to have a direction fall back to a fixed value instead of dividing by
 * zero, while a bad row or column index throws. Nothing is remembered between calls; the velocity
 * that SmoothDamp needs from step to step belongs to the caller.
 */
#include "engine/Math.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace engine {

namespace {
float Repeat360(float deg) {
    // fmod keeps the sign, so -90 stays -90 and the next line makes it 270.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in float; this brings it
    // back to 0 and keeps the range half-open.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Vector2 Vector2::Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector2{};
}

Vector3 Vector3::Normalized() const {
    float m = Magnitude();
    // Too short a vector gives exactly zero. AngleAxis and LookRotation test for that exact zero
    // to detect a missing direction.
    return m > 1e-5f ? *this / m : Vector3{};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // z first, then x, then y: q = qy * qx * qz.
    float hx = xDeg * kDeg2Rad * 0.5f, hy = yDeg * kDeg2Rad * 0.5f, hz = zDeg * kDeg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

// The axis may have any length; one without a direction gives no rotation. 90 degrees about (0, 2,
// 0) gives about (0, 0.707, 0, 0.707), which turns +Z to +X.
Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    Vector3 n = axis.Normalized();
    if (n.SqrMagnitude() == 0) return Identity();
    float h = angleDeg * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0) return Identity();
    Vector3 r = Vector3::Cross(up, f).Normalized();
    // A zero `up` also lands here. The substitute is +Y unless forward is itself close to
    // vertical, then +X, so the second cross product cannot vanish.
    if (r.SqrMagnitude() == 0) {
        // forward parallel to up: any right vector perpendicular to forward will do
        r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::Up() : Vector3::Right(), f).Normalized();
    }
    Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by s, four times one quaternion component, and the choice keeps that
    // component away from zero. Looking along +Z gives trace 3, s = 4 and w = 1. Looking along -Z
    // gives trace -1, so the m11 branch runs with s = 4 and yields (0, 1, 0, 0).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Normalize(q);
}

Quaternion Quaternion::Inverse(Quaternion q) {
    float n = Dot(q, q);
    if (n <= 0) return Identity();
    // Dividing by the squared length makes this right for non-unit input too: (0, 0, 0, 2) gives w
    // = 2 / 4 = 0.5, and the product is the identity.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(Quaternion q) {
    float n = std::sqrt(Dot(q, q));
    if (n < 1e-12f) return Identity();
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, hence the absolute value. The upper limit keeps rounding
    // from pushing acos out of its domain.
    float d = std::min(std::fabs(Dot(Normalize(a), Normalize(b))), 1.0f);
    // acos is coarse this close to 1, so angles below about 0.16 degrees read as 0.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

// Expects unit quaternions, since the sine branch at the end does not normalize its result.
Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = Dot(a, b);
    // Flipping b keeps its rotation but takes the shorter way round. At t = 1 the result may
    // therefore be -b.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Nearly equal rotations would divide by a sine close to 0, so they are blended linearly and
    // brought back to unit length.
    if (d > 0.9995f) {
        return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Vector3 Quaternion::EulerAngles() const {
    // R = Ry * Rx * Rz; R12 = -sin(x), R02 = sin(y)cos(x), R22 = cos(y)cos(x),
    // R10 = cos(x)sin(z), R11 = cos(x)cos(z).
    Matrix4x4 m = Matrix4x4::Rotate(Normalize(*this));
    // Rounding can push the element slightly past 1, where asin would return NaN.
    float sx = std::clamp(-m(1, 2), -1.0f, 1.0f);
    // asin yields -90 to 90 degrees, so other angles come back as an equivalent triple: Euler(100,
    // 0, 0) reads as about (80, 180, 180).
    float x = std::asin(sx);
    float y, z;
    // Near the poles cos(x) is almost 0 and both atan2 calls would work on rounding noise.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m(0, 2), m(2, 2));
        z = std::atan2(m(1, 0), m(1, 1));
    } else {
        // Looking straight up or down: z folds into y.
        z = 0;
        // With z at 0 the matrix is Ry * Rx, whose first column is (cos(y), 0, -sin(y)).
        y = std::atan2(-m(2, 0), m(0, 0));
    }
    return {Repeat360(x * kRad2Deg), Repeat360(y * kRad2Deg), Repeat360(z * kRad2Deg)};
}

Vector3 operator*(Quaternion q, Vector3 v) {
    // v' = v + 2w(u x v) + 2u x (u x v)
    Vector3 u{q.x, q.y, q.z};
    // Both correction terms share this product. The formula holds for a unit quaternion only.
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

// Expects a unit quaternion and does not normalize it, which is why EulerAngles does so first. The
// last row and column keep their identity values.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 r;
    r(0, 0) = 1 - 2 * (y * y + z * z);
    r(0, 1) = 2 * (x * y - z * w);
    r(0, 2) = 2 * (x * z + y * w);
    r(1, 0) = 2 * (x * y + z * w);
    r(1, 1) = 1 - 2 * (x * x + z * z);
    r(1, 2) = 2 * (y * z - x * w);
    r(2, 0) = 2 * (x * z - y * w);
    r(2, 1) = 2 * (y * z + x * w);
    r(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r(0, 0) = s.x;
    r(1, 1) = s.y;
    r(2, 2) = s.z;
    return r;
}

// Equals Translate * Rotate * Scale without the two products: scaling multiplies the rotation's
// columns. A point is scaled, then rotated, then moved, so scale 2 and translation (5, 0, 0) take
// (1, 0, 0) to (7, 0, 0).
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r = Rotate(q);
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= s.x;
        r(row, 1) *= s.y;
        r(row, 2) *= s.z;
    }
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

// The product applies b first, then a.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a(row, k) * b(k, col);
            r(row, col) = s;
        }
    }
    return r;
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    // Exact comparison with no tolerance, so matrices reached by different calculations may differ
    // by rounding.
    return std::equal(a.m, a.m + 16, b.m);
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
    // A w of 1, as affine matrices give, needs no divide. A w of 0 has no finite point, so the
    // undivided values are returned.
    if (r.w != 0 && r.w != 1) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}

// Skips the bottom row and the divide, so it matches MultiplyPoint only when that row is (0, 0, 0,
// 1).
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
            a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
            a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

// Leaves out the translation column, as a direction has no position.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    const Matrix4x4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

namespace {
// Guards the flat array: index 4 would reach m[16], one past its end.
int CheckedIndex(const char* what, int i) {
    if (i < 0 || i > 3) {
        throw std::out_of_range(std::string("Matrix4x4.") + what + ": index " + std::to_string(i) + " is not 0 to 3");
    }
    return i;
}
}  // namespace

Vector4 Matrix4x4::GetColumn(int i) const {
    const int c = CheckedIndex("GetColumn", i);
    // A column is four neighbours in memory; column 3, the translation, is m[12] to m[15].
    return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]};
}
Vector4 Matrix4x4::GetRow(int i) const {
    const int r = CheckedIndex("GetRow", i);
    // A row steps by 4: row 1 is m[1], m[5], m[9] and m[13].
    return {m[r], m[4 + r], m[8 + r], m[12 + r]};
}
void Matrix4x4::SetColumn(int i, Vector4 v) {
    const int c = CheckedIndex("SetColumn", i);
    m[c * 4] = v.x, m[c * 4 + 1] = v.y, m[c * 4 + 2] = v.z, m[c * 4 + 3] = v.w;
}
void Matrix4x4::SetRow(int i, Vector4 v) {
    const int r = CheckedIndex("SetRow", i);
    m[r] = v.x, m[4 + r] = v.y, m[8 + r] = v.z, m[12 + r] = v.w;
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
    return r;
}

float Matrix4x4::Determinant() const {
    const float* a = m;
    // b00 to b05 are the 2x2 minors of the first two columns, b06 to b11 those of the last two.
    // Each is paired with its complement in the sum.
    float b00 = a[0] * a[5] - a[1] * a[4], b01 = a[0] * a[6] - a[2] * a[4], b02 = a[0] * a[7] - a[3] * a[4];
    float b03 = a[1] * a[6] - a[2] * a[5], b04 = a[1] * a[7] - a[3] * a[5], b05 = a[2] * a[7] - a[3] * a[6];
    float b06 = a[8] * a[13] - a[9] * a[12], b07 = a[8] * a[14] - a[10] * a[12], b08 = a[8] * a[15] - a[11] * a[12];
    float b09 = a[9] * a[14] - a[10] * a[13], b10 = a[9] * a[15] - a[11] * a[13], b11 = a[10] * a[15] - a[11] * a[14];
    return b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Cofactor expansion on the flat array; layout-independent because (A^T)^-1 = (A^-1)^T.
    const float* a = m;
    // The same twelve minors as in Determinant; a change to one has to be made in the other.
    float b00 = a[0] * a[5] - a[1] * a[4], b01 = a[0] * a[6] - a[2] * a[4], b02 = a[0] * a[7] - a[3] * a[4];
    float b03 = a[1] * a[6] - a[2] * a[5], b04 = a[1] * a[7] - a[3] * a[5], b05 = a[2] * a[7] - a[3] * a[6];
    float b06 = a[8] * a[13] - a[9] * a[12], b07 = a[8] * a[14] - a[10] * a[12], b08 = a[8] * a[15] - a[11] * a[12];
    float b09 = a[9] * a[14] - a[10] * a[13], b10 = a[9] * a[15] - a[11] * a[13], b11 = a[10] * a[15] - a[11] * a[14];
    float det = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
    Matrix4x4 r;
    // A singular matrix gives all zeros. The test is exact, so a nearly singular one is still
    // inverted, with very large elements. `r` starts as the identity and has to be cleared.
    if (det == 0) {
        for (float& v : r.m) v = 0;
        return r;
    }
    float inv = 1.0f / det;
    float* o = r.m;
    o[0] = (a[5] * b11 - a[6] * b10 + a[7] * b09) * inv;
    o[1] = (a[2] * b10 - a[1] * b11 - a[3] * b09) * inv;
    o[2] = (a[13] * b05 - a[14] * b04 + a[15] * b03) * inv;
    o[3] = (a[10] * b04 - a[9] * b05 - a[11] * b03) * inv;
    o[4] = (a[6] * b08 - a[4] * b11 - a[7] * b07) * inv;
    o[5] = (a[0] * b11 - a[2] * b08 + a[3] * b07) * inv;
    o[6] = (a[14] * b02 - a[12] * b05 - a[15] * b01) * inv;
    o[7] = (a[8] * b05 - a[10] * b02 + a[11] * b01) * inv;
    o[8] = (a[4] * b10 - a[5] * b08 + a[7] * b06) * inv;
    o[9] = (a[1] * b08 - a[0] * b10 - a[3] * b06) * inv;
    o[10] = (a[12] * b04 - a[13] * b02 + a[15] * b00) * inv;
    o[11] = (a[9] * b02 - a[8] * b04 - a[11] * b00) * inv;
    o[12] = (a[5] * b07 - a[4] * b09 - a[6] * b06) * inv;
    o[13] = (a[0] * b09 - a[1] * b07 + a[2] * b06) * inv;
    o[14] = (a[13] * b01 - a[12] * b03 - a[14] * b00) * inv;
    o[15] = (a[8] * b03 - a[9] * b01 + a[10] * b00) * inv;
    return r;
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    Color c{v, v, v, 1};
    if (s != 0) {
        // Wraps any hue into one turn: -0.25 becomes 0.75.
        const float turn = h - std::floor(h);
        // An infinite or NaN hue counts as 0, because converting NaN to int is undefined.
        const float sector6 = std::isfinite(turn) ? turn * 6.0f : 0.0f;
        // A tiny negative hue can round to a full turn and give 6; held at sector 5 with f = 1 it
        // still comes out red.
        const int sector = std::min(static_cast<int>(sector6), 5);
        const float f = sector6 - static_cast<float>(sector);
        // p is the lowest channel, q falls and t rises across the sector. Hue 0.25 with s = v = 1
        // gives sector 1 and f = 0.5, hence (0.5, 1, 0).
        const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (sector) {
            case 0: c = {v, t, p, 1}; break;
            case 1: c = {q, v, p, 1}; break;
            case 2: c = {p, v, t, 1}; break;
            case 3: c = {p, q, v, 1}; break;
            case 4: c = {t, p, v, 1}; break;
            default: c = {v, p, q, 1}; break;
        }
    }
    if (!hdr) {
        c.r = std::clamp(c.r, 0.0f, 1.0f);
        c.g = std::clamp(c.g, 0.0f, 1.0f);
        c.b = std::clamp(c.b, 0.0f, 1.0f);
    }
    return c;
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    const float range = max - min;
    v = max;
    // Black has no saturation, and the test avoids dividing by its maximum of 0.
    s = max > 0 ? range / max : 0;
    if (range <= 0) {
        h = 0;
        return;
    }
    // Position on the six-part hue circle, centred on 0 for red, 2 for green and 4 for blue. (0.5,
    // 1, 0) gives 2 - 0.5 = 1.5 and so hue 0.25.
    float sixths;
    if (max == c.r)
        sixths = (c.g - c.b) / range;
    else if (max == c.g)
        sixths = 2 + (c.b - c.r) / range;
    else
        sixths = 4 + (c.r - c.g) / range;
    h = sixths / 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives about -0.083, wrapped to 0.917.
    if (h < 0) h += 1;
    if (h >= 1) h -= 1;
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime) {
    // Written as a negation so that NaN also returns here, before the division by deltaTime
    // further down.
    if (!(deltaTime > 0)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) and stays between 0 and 1 for positive x, so long steps settle instead
    // of blowing up. From 0 to 1 with smoothTime 1, deltaTime 0.5, no starting speed and no limit,
    // x = 1, k is about 0.368 and the output about 0.263.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTarget = target;
    float change = current - target;
    // Speed is limited through distance. With maxSpeed 10 and smoothTime 1, a target 100 away is
    // treated as 10 away; infinity leaves the distance alone.
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * k;
    float output = target + (change + temp) * k;
    // Never past the target: stop on it.
    if ((originalTarget - current > 0.0f) == (output > originalTarget) && output != originalTarget) {
        output = originalTarget;
        // The output now equals the target, so the velocity becomes 0 and the next step starts at
        // rest.
        currentVelocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime, float maxSpeed,
                   float deltaTime) {
    // The axes are independent, so maxSpeed applies to each one and a diagonal move can be faster
    // than it.
    return {SmoothDamp(current.x, target.x, currentVelocity.x, smoothTime, maxSpeed, deltaTime),
            SmoothDamp(current.y, target.y, currentVelocity.y, smoothTime, maxSpeed, deltaTime)};
}

}  // namespace engine
