#pragma once
// The engine's spatial vocabulary. Space is y up, x right, z forward (left-handed); units are
// metres and angles degrees. Euler angles (x, y, z) rotate about z, then x, then y (world axes):
// (pitch, yaw, 0) pitches first and then yaws about world up, and a positive pitch looks down.
//
//   Quaternion q = Quaternion::Euler(30, 0, 0);         // pitched down by 30 degrees
//   Vector3 behind = target + q * Vector3(0, 0, -d);    // stands above and behind the target
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace vitrine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  constexpr bool operator==(const Vector2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr bool operator==(const Vector3&) const = default;

  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float SquaredLength() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const;
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Length(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);  // t clamped to [0, 1]
  // Unsigned angle in degrees in [0, 180]; 0 when either vector is (nearly) zero.
  static float Angle(Vector3 a, Vector3 b);

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
  // Rotation by `degrees` about `axis` (normalised here).
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Rotates about z, then x, then y, all in degrees.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  // A rotation whose forward (+z) is `forward` and whose up is as close to `up` as it can be.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  // The rotation of a 3x3 rotation matrix given by rows (acting on column vectors).
  static Quaternion FromRotationMatrix(const double rows[3][3]);
  // Normalised linear interpolation along the shorter arc, t clamped to [0, 1].
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static constexpr float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Two rotations are the same when |dot| > 0.999999.
  static bool Same(Quaternion a, Quaternion b) { return std::fabs(Dot(a, b)) > 0.999999f; }

  // Euler angles (x, y, z) of this rotation, each in [0, 360).
  Vector3 EulerAngles() const;
  Quaternion Inverse() const { return {-x, -y, -z, w}; }  // for unit quaternions
  Quaternion Normalized() const;
  bool IsFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
  }

  Quaternion operator*(Quaternion o) const;  // this after o: (a * b) * v == a * (b * v)
  Vector3 operator*(Vector3 v) const;        // rotates v
  constexpr bool operator==(const Quaternion&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A colour written in hexadecimal, in any letter case: "#RGB", "#RGBA", "#RRGGBB" or
// "#RRGGBBAA" (alpha 1 when absent; "#F80" is "#FF8800"). Nothing else: no spaces, no sign.
std::optional<Color> ParseHexColor(std::string_view text);

// Axis-aligned box by centre and half-size.
struct Bounds {
  Vector3 center;
  Vector3 extents;
  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
  Vector3 Size() const { return extents * 2.0f; }
  static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
  void Encapsulate(Vector3 p);
  void Encapsulate(const Bounds& b) { Encapsulate(b.Min()); Encapsulate(b.Max()); }
  constexpr bool operator==(const Bounds&) const = default;
};

// Screen or layout rectangle: x, y of the lower-left corner, y up.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool Contains(Vector2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  constexpr Vector2 Center() const { return {x + width / 2, y + height / 2}; }
  constexpr bool operator==(const Rect&) const = default;
};

// A 4x4 matrix for points in homogeneous coordinates, column-major (m[column * 4 + row]) as
// GL takes it; matrices act on column vectors, so (a * b) applies b first. Clip space follows
// GL: x, y and z each in [-1, 1] after the divide; a camera looks along its +z.
//
//   Matrix4x4 model = Matrix4x4::TRS(position, rotation, scale);
//   Matrix4x4 view = Matrix4x4::TRS(cameraPos, cameraRot, Vector3::One()).Inverse();
//   Vector3 ndc = (Matrix4x4::Perspective(60, aspect, 0.3f, 1000) * view * model).MultiplyPoint(p);
struct Matrix4x4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static constexpr Matrix4x4 Identity() { return {}; }
  float At(int row, int column) const { return m[column * 4 + row]; }
  float& At(int row, int column) { return m[column * 4 + row]; }

  // Translation, then rotation, then scale applied to a point: T * R * S.
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  static Matrix4x4 Translate(Vector3 offset) { return TRS(offset, Quaternion::Identity(), Vector3::One()); }
  static Matrix4x4 Scale(Vector3 scale) { return TRS({}, Quaternion::Identity(), scale); }
  static Matrix4x4 Rotate(Quaternion rotation) { return TRS({}, rotation, Vector3::One()); }
  // Vertical field of view in degrees; view-space z in [nearClip, farClip] maps to [-1, 1].
  static Matrix4x4 Perspective(float fieldOfView, float aspect, float nearClip, float farClip);
  // x in [left, right], y in [bottom, top] and z in [nearClip, farClip] map to [-1, 1].
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float nearClip, float farClip);

  Matrix4x4 operator*(const Matrix4x4& o) const;
  // The inverse; the identity when the matrix is singular.
  Matrix4x4 Inverse() const;
  Matrix4x4 Transpose() const;
  float Determinant() const;
  // The point transformed, divided by w (a projection); MultiplyPoint3x4 skips the divide.
  Vector3 MultiplyPoint(Vector3 p) const;
  Vector3 MultiplyPoint3x4(Vector3 p) const;
  // The direction transformed without the translation.
  Vector3 MultiplyVector(Vector3 v) const;
  bool IsIdentity() const { return *this == Identity(); }
  bool IsFinite() const;
  constexpr bool operator==(const Matrix4x4&) const = default;
};

// A float's default text form for log lines: at most 7 significant digits, trailing zeros
// dropped ("0.5", "30", "-1.25E-05", "NaN", "Infinity"). Seven digits do not always read back
// as the same float (that takes 9); this is for people to read, not for storing values.
std::string FormatFloat(float v);
std::string ToString(Vector3 v);

float Clamp01(float v);
float Clamp(float v, float lo, float hi);
// An angle in degrees brought into [0, 360).
float Repeat360(float degrees);

}  // namespace vitrine
