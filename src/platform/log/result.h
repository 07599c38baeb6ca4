#pragma once
// How the engine reports bad input: a Result holds either a value or a message that says what
// was wrong (naming the file, key or address), ready for the log. Exceptions stay for what is
// truly exceptional (out of memory, a broken invariant) and derive from std::exception.
//
//   Result<Picture> ReadPicture(const std::filesystem::path& path) {
//     if (!exists) return Fail(path.string() + ": no such file");
//     return picture;
//   }
//
//   Result<Picture> picture = ReadPicture("a.png");
//   if (!picture) {
//     log::Error(picture.Error());            // or pass it on: return Fail(picture.Error());
//     return;
//   }
//   Use(*picture);
//
//   Result<void> Save(...) { if (bad) return Fail("..."); return {}; }   // no value: success is {}
//
// A Result is [[nodiscard]]: a call that may fail cannot be ignored by accident. Reading the
// value of a failed one (or the message of a good one) is a programming error: Value() throws
// std::logic_error, Error() reads "".
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace vitrine {

// What Fail gives: a message that turns into a failed Result of any type.
struct Failure {
  std::string message;
};
inline Failure Fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : data_(std::in_place_index<1>, std::move(failure.message)) {}

  bool Ok() const { return data_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() & { return Check(), std::get<0>(data_); }
  const T& Value() const& { return Check(), std::get<0>(data_); }
  T&& Value() && { return Check(), std::get<0>(std::move(data_)); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }
  T&& operator*() && { return std::move(*this).Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  // The message of a failed result; "" for a good one.
  const std::string& Error() const {
    static const std::string kNone;
    return Ok() ? kNone : std::get<1>(data_);
  }

 private:
  void Check() const {
    if (!Ok()) throw std::logic_error("Result::Value on a failed result: " + std::get<1>(data_));
  }
  std::variant<T, std::string> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : error_(std::move(failure.message)), failed_(true) {}

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return Ok(); }
  const std::string& Error() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace vitrine
