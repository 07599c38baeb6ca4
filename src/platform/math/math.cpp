/*
 * Implements the vector, rotation, matrix and colour operations that are too long for the header.
 * Quaternion and matrix work is converted to glm types, done there and converted back, so the
 * layout and the order of components matter at that border. Degenerate input mostly gets a fixed
 * answer instead of NaN: a zero vector, the identity or an angle of 0. Those answers build on each
 * other, as AngleAxis and LookRotation recognise a missing direction by the exact zero that
 * Normalized returns.
 */
#include "platform/math/math.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace vitrine {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// fmod keeps the sign of its input, hence the shift: -90 stays -90 and becomes 270, while 725
// becomes 5. An infinite or NaN angle comes out as NaN.
float Repeat360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can round up to 360
  return r + 0.0f;                 // -0 becomes 0, so the angle reads "0", never "-0"
}

Vector3 Vector3::Normalized() const {
  float len = Length();
  // Too short to have a reliable direction. The result is exactly zero, which callers can test for
  // with ==.
  if (len < 1e-5f) return {0, 0, 0};
  return *this / len;
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}

float Vector3::Angle(Vector3 a, Vector3 b) {
  // The product of both squared lengths needs only one square root to give |a||b|. It is formed in
  // double because it could overflow or underflow a float.
  double den = double(a.SquaredLength()) * double(b.SquaredLength());
  if (den < 1e-15) return 0;
  double c = double(Dot(a, b)) / std::sqrt(den);
  // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN.
  c = std::clamp(c, -1.0, 1.0);
  return float(std::acos(c) * 180.0 / 3.14159265358979323846);
}

namespace {
// glm's constructor takes w first, while Quaternion lists it last; swapping them would still
// compile and give another rotation.
glm::quat ToGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
Quaternion FromGlm(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromGlm(const glm::vec3& v) { return {v.x, v.y, v.z}; }
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.Normalized();
  if (n.SquaredLength() == 0) return Identity();
  return FromGlm(glm::angleAxis(degrees * kDegToRad, ToGlm(n)));
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // q = qy * qx * qz: z first, then x, then y.
  return AngleAxis(ey, Vector3::Up()) * AngleAxis(ex, Vector3::Right()) *
         AngleAxis(ez, Vector3::Forward());
}

Quaternion Quaternion::operator*(Quaternion o) const { return FromGlm(ToGlm(*this) * ToGlm(o)); }

Vector3 Quaternion::operator*(Vector3 v) const { return FromGlm(ToGlm(*this) * ToGlm(v)); }

Quaternion Quaternion::Normalized() const {
  float len = glm::length(ToGlm(*this));
  // The second test is needed for NaN, which compares false with the threshold.
  if (len < 1e-12f || !std::isfinite(len)) return Identity();
  return FromGlm(ToGlm(*this) / len);
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  glm::quat ga = ToGlm(a), gb = ToGlm(b);
  // q and -q are the same rotation, so flipping one side when the dot product is negative takes
  // the shorter arc. The mix then needs normalising: halfway between two unit quaternions with dot
  // 0 its length is only about 0.707.
  if (glm::dot(ga, gb) < 0) gb = -gb;
  return FromGlm(glm::lerp(ga, gb, t)).Normalized();
}

Quaternion Quaternion::FromRotationMatrix(const double rows[3][3]) {
  glm::dmat3 m;  // glm indexes by column, then row
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[col][row] = rows[row][col];
  glm::dquat q = glm::quat_cast(m);
  return Quaternion(float(q.x), float(q.y), float(q.z), float(q.w)).Normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SquaredLength() == 0) return Identity();
  Vector3 r = Vector3::Cross(up, f);
  // The cross product also vanishes when `up` itself is zero. For f = (0, 1, 0) the fallback
  // crosses Right with f and gives r = (0, 0, 1); the 0.9 test keeps the chosen axis from being
  // nearly parallel to f.
  if (r.SquaredLength() < 1e-10f) {
    // Looking straight along up: pick any right axis perpendicular to forward.
    r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f);
  }
  r = r.Normalized();
  // f and r are perpendicular unit vectors, so u already has length 1. The order f, r matters: the
  // reverse would point u down.
  Vector3 u = Vector3::Cross(f, r);
  // The rotation whose matrix has the columns r, u, f.
  const double rows[3][3] = {{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}};
  return FromRotationMatrix(rows);
}

Vector3 Quaternion::EulerAngles() const {
  // Matrix of this rotation (glm: m[column][row]); for q = qy * qx * qz, row 1 column 2 is -sin(x).
  glm::mat3 m = glm::mat3_cast(ToGlm(Normalized()));
  // Rounding may leave the entry slightly outside [-1, 1], which asin would turn into NaN.
  float sx = Clamp(-m[2][1], -1, 1);
  float ex, ey, ez;
  // Within about 0.8 degrees of vertical, cos(x) is nearly 0. Both atan2 calls below rely on it as
  // a common factor: their arguments are sin and cos of the angle, each times cos(x).
  if (std::fabs(sx) < 0.9999f) {
    ex = std::asin(sx);
    ey = std::atan2(m[2][0], m[2][2]);
    ez = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: fold the roll into the yaw.
    ex = sx > 0 ? kPi / 2 : -kPi / 2;
    // Here yaw and roll turn about the same line, so only their combination can be read: yaw minus
    // roll when looking down, yaw plus roll when looking up.
    ey = std::atan2(-m[0][2], m[0][0]);
    ez = 0;
  }
  return {Repeat360(ex * kRadToDeg), Repeat360(ey * kRadToDeg), Repeat360(ez * kRadToDeg)};
}

void Bounds::Encapsulate(Vector3 p) {
  // A default Bounds is a point at the origin, so growing one keeps the origin inside the box.
  Vector3 mn = Min(), mx = Max();
  mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
  mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
  *this = FromMinMax(mn, mx);
}

namespace {
// Both sides store columns one after another, so the 16 floats carry over without a transpose.
glm::mat4 ToGlm(const Matrix4x4& a) { return glm::make_mat4(a.m); }
Matrix4x4 FromGlm(const glm::mat4& g) {
  Matrix4x4 out;
  std::memcpy(out.m, glm::value_ptr(g), sizeof out.m);
  return out;
}
}  // namespace

Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
  // Scale first, then rotate, then move.
  return FromGlm(glm::translate(glm::mat4(1), ToGlm(p)) * glm::mat4_cast(ToGlm(q)) *
                 glm::scale(glm::mat4(1), ToGlm(s)));
}

Matrix4x4 Matrix4x4::Perspective(float fieldOfView, float aspect, float nearClip, float farClip) {
  // Left-handed: the camera looks along +z; depth from -1 (near) to 1 (far) as GL clips it.
  return FromGlm(glm::perspectiveLH_NO(fieldOfView * kDegToRad, aspect, nearClip, farClip));
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float nearClip, float farClip) {
  return FromGlm(glm::orthoLH_NO(left, right, bottom, top, nearClip, farClip));
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const { return FromGlm(ToGlm(*this) * ToGlm(o)); }

float Matrix4x4::Determinant() const { return glm::determinant(ToGlm(*this)); }

Matrix4x4 Matrix4x4::Inverse() const {
  float det = Determinant();
  // A scale with a zero axis, for example, has determinant 0 and ends here.
  if (det == 0 || !std::isfinite(det)) return Identity();
  return FromGlm(glm::inverse(ToGlm(*this)));
}

Matrix4x4 Matrix4x4::Transpose() const { return FromGlm(glm::transpose(ToGlm(*this))); }

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  glm::vec4 r = ToGlm(*this) * glm::vec4(p.x, p.y, p.z, 1);
  // With a Perspective matrix w equals the view-space z, so a point in the camera's own plane
  // arrives here and is returned undivided.
  if (r.w == 0) return {r.x, r.y, r.z};
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  glm::vec4 r = ToGlm(*this) * glm::vec4(p.x, p.y, p.z, 1);
  return {r.x, r.y, r.z};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  glm::vec4 r = ToGlm(*this) * glm::vec4(v.x, v.y, v.z, 0);
  return {r.x, r.y, r.z};
}

bool Matrix4x4::IsFinite() const {
  for (float v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

std::optional<Color> ParseHexColor(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  std::string_view hex = text.substr(1);
  if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Alpha keeps this 1 when the text has only three channels.
  float channels[4] = {1, 1, 1, 1};
  const std::size_t width = hex.size() <= 4 ? 1 : 2;  // one digit stands for two alike
  for (std::size_t i = 0; i * width < hex.size(); ++i) {
    int value = 0;
    for (char c : hex.substr(i * width, width)) {
      int d = digit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + d;
    }
    // Multiplying by 17 doubles a hex digit: 8 becomes 136, which is 0x88, and F becomes 255, so
    // "#F80" gives 1, 136/255 and 0.
    channels[i] = float(width == 1 ? value * 17 : value) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string FormatFloat(float v) {
  // Handled first because printf would spell these values its own way, such as "nan" and "inf".
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", double(v));
  // "%g" writes e-05; the float's default text form writes E-05.
  for (char* p = buf; *p; ++p)
    if (*p == 'e') *p = 'E';
  return buf;
}

std::string ToString(Vector3 v) {
  return "(" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + ", " + FormatFloat(v.z) + ")";
}

}  // namespace vitrine
