/*
 * Implements the rotation, matrix, colour and text conversions that are too long for the header.
 * Euler builds a quaternion from degrees and eulerAngles takes it apart again, both relying on the
 * same Y * X * Z product. TRS turns a translation, a rotation and a scale into a column-major
 * matrix by rotating the scaled axes; products, MultiplyPoint and inverse then work on that
 * layout. The functions keep no shared state.
 */
#include "engine/math.h"

#include <cstdio>

namespace engine {

Rgba8 Rgba8::From(Color c) {
  // Nearest with halves to even (the default rounding mode); NaN reads as 0.
  auto q = [](float v) {
    // NaN has to be caught here: it passes through Clamp01, as both comparisons are false, and
    // converting it to an integer is undefined. 0.5 gives 127.5, which rounds to the even 128.
    return static_cast<uint8_t>(std::isnan(v) ? 0.f : std::nearbyint(MathUtil::Clamp01(v) * 255.f));
  };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

// A quaternion holds the sine and cosine of half the angle, hence the division by 2. Euler(0, 90,
// 0) gives about (0, 0.707, 0, 0.707), which turns (0, 0, 1) into (1, 0, 0).
Quaternion Quaternion::Euler(Vector3 d) {
  const float hx = d.x * MathUtil::Deg2Rad / 2, hy = d.y * MathUtil::Deg2Rad / 2, hz = d.z * MathUtil::Deg2Rad / 2;
  const Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
  const Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
  const Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;
}

// The order matters: `a * b` rotates by b first and then by a.
Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Holds for unit quaternions only; the length is neither checked nor corrected.
Vector3 Quaternion::operator*(Vector3 v) const {
  // v' = q v q^-1, expanded
  const Vector3 u{x, y, z};
  auto cross = [](Vector3 a, Vector3 b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  const Vector3 t = cross(u, v) * 2.f;
  return v + t * w + cross(u, t);
}

// The result describes the same rotation but need not repeat the angles given to Euler(), since x
// comes from an arcsine: Euler(100, 0, 0) reads back as about (80, 180, 180).
Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler(): Y * X * Z order.
  const float sinx = 2 * (w * x - y * z);
  float ex, ey, ez;
  // With x near 90 or -90 degrees, y and z turn about the same axis and cannot be told apart, so z
  // is set to 0 and y takes the whole turn. The branch also keeps asin away from values that
  // rounding has pushed past 1.
  if (std::fabs(sinx) >= 0.9999f) {
    ex = std::copysign(90.f, sinx);
    ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z)) * MathUtil::Rad2Deg;
    ez = 0;
  } else {
    ex = std::asin(sinx) * MathUtil::Rad2Deg;
    ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y)) * MathUtil::Rad2Deg;
    ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z)) * MathUtil::Rad2Deg;
  }
  // Brings an angle into 0 up to 360, so -30 becomes 330. A tiny negative angle plus 360 rounds to
  // 360 itself, which the last test turns into 0.
  auto wrap = [](float a) {
    a = std::fmod(a, 360.f);
    if (a < 0) a += 360.f;
    if (a >= 359.9999f) a = 0;
    return a;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

// Points are scaled, then rotated, then moved: with scale 2, no rotation and translation (5, 0,
// 0), the point (1, 0, 0) lands on (7, 0, 0).
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
  Matrix4x4 out;
  const Vector3 cx = r * Vector3{s.x, 0, 0};
  const Vector3 cy = r * Vector3{0, s.y, 0};
  const Vector3 cz = r * Vector3{0, 0, s.z};
  float v[16] = {cx.x, cx.y, cx.z, 0, cy.x, cy.y, cy.z, 0, cz.x, cz.y, cz.z, 0, t.x, t.y, t.z, 1};
  for (int i = 0; i < 16; ++i) out.m[i] = v[i];
  return out;
}

// `a * b` applies b to a point first, then a. The result is built in a separate matrix, so both
// operands stay intact while they are read.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * o.m[c * 4 + k];
      r.m[c * 4 + row] = sum;
    }
  return r;
}

// Takes the point's fourth component as 1, so the translation counts. The bottom row is not read
// and there is no perspective divide.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Matrix4x4 Matrix4x4::inverse() const {
  // General 4x4 inverse by cofactors.
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // The cofactors are already stored transposed, so the first column of the input times the first
  // row of `inv` gives the determinant.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 r;
  // A matrix that cannot be inverted, such as one with a zero scale on an axis, yields the
  // identity, the default value of `r`.
  if (det == 0) return r;
  det = 1.f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
  return r;
}

std::string ToString(Vector2 v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", v.x, v.y);
  return buf;
}

// snprintf cuts off what does not fit the buffer, which happens only with very large values.
std::string ToString(Vector3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

}  // namespace engine
