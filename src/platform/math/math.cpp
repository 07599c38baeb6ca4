#include "platform/math/math.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace vitrine {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float Repeat360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;  // fmod of a tiny negative can round up to 360
  return r + 0.0f;                 // -0 becomes 0, so the angle reads "0", never "-0"
}

Vector3 Vector3::Normalized() const {
  float len = Length();
  if (len < 1e-5f) return {0, 0, 0};
  return *this / len;
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}

float Vector3::Angle(Vector3 a, Vector3 b) {
  double den = double(a.SquaredLength()) * double(b.SquaredLength());
  if (den < 1e-15) return 0;
  double c = double(Dot(a, b)) / std::sqrt(den);
  c = std::clamp(c, -1.0, 1.0);
  return float(std::acos(c) * 180.0 / 3.14159265358979323846);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.Normalized();
  if (n.SquaredLength() == 0) return Identity();
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // q = qy * qx * qz: z first, then x, then y.
  return AngleAxis(ey, Vector3::Up()) * AngleAxis(ex, Vector3::Right()) *
         AngleAxis(ez, Vector3::Forward());
}

Quaternion Quaternion::operator*(Quaternion o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w,
          w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  // v' = v + 2w(q x v) + 2(q x (q x v))
  Vector3 q{x, y, z};
  Vector3 t = Vector3::Cross(q, v) * 2.0f;
  return v + t * w + Vector3::Cross(q, t);
}

Quaternion Quaternion::Normalized() const {
  float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len < 1e-12f || !std::isfinite(len)) return Identity();
  return {x / len, y / len, z / len, w / len};
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  t = Clamp01(t);
  if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
  return r.Normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SquaredLength() == 0) return Identity();
  Vector3 r = Vector3::Cross(up, f);
  if (r.SquaredLength() < 1e-10f) {
    // Looking straight along up: pick any right axis perpendicular to forward.
    r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f);
  }
  r = r.Normalized();
  Vector3 u = Vector3::Cross(f, r);
  // Rotation matrix with columns r, u, f to a quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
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
  return q.Normalized();
}

Vector3 Quaternion::EulerAngles() const {
  // Matrix of this rotation; for q = qy * qx * qz, m12 = -sin(x).
  Quaternion q = Normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  float m00 = 1 - 2 * (yy + zz);
  float m02 = 2 * (xz + wy);
  float m10 = 2 * (xy + wz);
  float m11 = 1 - 2 * (xx + zz);
  float m12 = 2 * (yz - wx);
  float m20 = 2 * (xz - wy);
  float m22 = 1 - 2 * (xx + yy);
  float sx = Clamp(-m12, -1, 1);
  float ex, ey, ez;
  if (std::fabs(sx) < 0.9999f) {
    ex = std::asin(sx);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: fold the roll into the yaw.
    ex = sx > 0 ? kPi / 2 : -kPi / 2;
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  return {Repeat360(ex * kRadToDeg), Repeat360(ey * kRadToDeg), Repeat360(ez * kRadToDeg)};
}

void Bounds::Encapsulate(Vector3 p) {
  Vector3 mn = Min(), mx = Max();
  mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
  mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
  *this = FromMinMax(mn, mx);
}

namespace {
glm::mat4 ToGlm(const Matrix4x4& a) { return glm::make_mat4(a.m); }
Matrix4x4 FromGlm(const glm::mat4& g) {
  Matrix4x4 out;
  std::memcpy(out.m, glm::value_ptr(g), sizeof out.m);
  return out;
}
}  // namespace

Matrix4x4 Matrix4x4::TRS(Vector3 p, Quaternion q, Vector3 s) {
  // Columns: the rotated and scaled axes, then the position.
  Vector3 x = q * Vector3(s.x, 0, 0), y = q * Vector3(0, s.y, 0), z = q * Vector3(0, 0, s.z);
  Matrix4x4 out;
  float cols[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, p.x, p.y, p.z, 1};
  std::memcpy(out.m, cols, sizeof cols);
  return out;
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
  if (det == 0 || !std::isfinite(det)) return Identity();
  return FromGlm(glm::inverse(ToGlm(*this)));
}

Matrix4x4 Matrix4x4::Transpose() const { return FromGlm(glm::transpose(ToGlm(*this))); }

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  glm::vec4 r = ToGlm(*this) * glm::vec4(p.x, p.y, p.z, 1);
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

std::string FormatFloat(float v) {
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
