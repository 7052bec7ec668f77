// A value or an error, checked on every read: the one Result and the one Error of libxsub's C++
// face (xsub.hpp) and of the colour reducer (xsub/reduce.hpp). Header-only and standard C++20, so
// that the reducer can use it without linking libxsub.
//
// Each face has its own enum of codes and a function Name(code) beside it, found by
// argument-dependent lookup, that names a code; its Error is BasicError of that enum.
#ifndef XSUB_RESULT_HPP_
#define XSUB_RESULT_HPP_

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace xsub {

// What failed: a code to act on and a sentence naming what is wrong, for a person.
template <typename Code>
struct BasicError {
  Code code;
  std::string message;
};

// What value() throws for a failed result when exceptions are on; what() is the error's message.
template <typename E>
class BasicBadResultAccess : public std::exception {
 public:
  explicit BasicBadResultAccess(E error) : error_(std::move(error)) {}
  const char* what() const noexcept override { return error_.message.c_str(); }
  const E& error() const noexcept { return error_; }

 private:
  E error_;
};

namespace detail {

// A result read the wrong way round is a bug in the host, and going on would read memory that
// holds no such object: say what happened and stop.
template <typename E>
[[noreturn]] void ResultMisused(const char* what, const E* error) noexcept {
  if (error != nullptr) {
    std::fprintf(stderr, "xsub::Result: %s of a failed result (%s: %s)\n", what, Name(error->code),
                 error->message.c_str());
  } else {
    std::fprintf(stderr, "xsub::Result: %s of a result that holds a value\n", what);
  }
  std::abort();
}

}  // namespace detail

// Either a value or an E, read as std::expected is: check first (ok(), has_value() or the bool
// conversion), then take value(), *, -> or error(). Read the wrong way round, the outcome is
// defined, never a read of what is not there:
// - value() throws BasicBadResultAccess<E> holding the error, as std::expected's value() throws;
//   in a build without exceptions it prints the error to stderr and calls std::abort().
// - operator*, operator-> and error() stay noexcept and cheap on the checked path, so read
//   unchecked they print what was misused to stderr and call std::abort().
template <typename T, typename E>
class [[nodiscard]] BasicResult {
 public:
  using value_type = T;
  using error_type = E;

  BasicResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  BasicResult(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const noexcept { return state_.index() == 0; }
  bool has_value() const noexcept { return ok(); }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return *Checked("value()"); }
  const T& value() const& { return *Checked("value()"); }
  T&& value() && { return std::move(*Checked("value()")); }

  T& operator*() & noexcept { return *Held("operator*"); }
  const T& operator*() const& noexcept { return *Held("operator*"); }
  T&& operator*() && noexcept { return std::move(*Held("operator*")); }
  T* operator->() noexcept { return Held("operator->"); }
  const T* operator->() const noexcept { return Held("operator->"); }

  const E& error() const noexcept {
    const E* const error = std::get_if<1>(&state_);
    if (error == nullptr) detail::ResultMisused<E>("error()", nullptr);
    return *error;
  }

  template <typename U>
  T value_or(U&& fallback) const& {
    return ok() ? *std::get_if<0>(&state_) : static_cast<T>(std::forward<U>(fallback));
  }
  template <typename U>
  T value_or(U&& fallback) && {
    return ok() ? std::move(*std::get_if<0>(&state_)) : static_cast<T>(std::forward<U>(fallback));
  }

  // f(value) returns a BasicResult<U, E>; an error passes through untouched.
  template <typename F>
  auto and_then(F&& f) const& {
    using Next = std::remove_cvref_t<std::invoke_result_t<F, const T&>>;
    if (!ok()) return Next(error());
    return std::invoke(std::forward<F>(f), *std::get_if<0>(&state_));
  }
  template <typename F>
  auto and_then(F&& f) && {
    using Next = std::remove_cvref_t<std::invoke_result_t<F, T&&>>;
    if (!ok()) return Next(std::move(*std::get_if<1>(&state_)));
    return std::invoke(std::forward<F>(f), std::move(*std::get_if<0>(&state_)));
  }

  // f(value) returns a plain U, which becomes a BasicResult<U, E>; an error passes through.
  template <typename F>
  auto transform(F&& f) const& {
    using Next = BasicResult<std::remove_cvref_t<std::invoke_result_t<F, const T&>>, E>;
    if (!ok()) return Next(error());
    return Next(std::invoke(std::forward<F>(f), *std::get_if<0>(&state_)));
  }
  template <typename F>
  auto transform(F&& f) && {
    using Next = BasicResult<std::remove_cvref_t<std::invoke_result_t<F, T&&>>, E>;
    if (!ok()) return Next(std::move(*std::get_if<1>(&state_)));
    return Next(std::invoke(std::forward<F>(f), std::move(*std::get_if<0>(&state_))));
  }

  // f(error) returns a BasicResult<T, E> (a value to go on with, or another error); a value
  // passes.
  template <typename F>
  BasicResult or_else(F&& f) const& {
    if (ok()) return *this;
    return std::invoke(std::forward<F>(f), error());
  }
  template <typename F>
  BasicResult or_else(F&& f) && {
    if (ok()) return std::move(*this);
    return std::invoke(std::forward<F>(f), std::move(*std::get_if<1>(&state_)));
  }

 private:
  T* Held(const char* what) noexcept {
    T* const value = std::get_if<0>(&state_);
    if (value == nullptr) detail::ResultMisused(what, std::get_if<1>(&state_));
    return value;
  }
  const T* Held(const char* what) const noexcept {
    const T* const value = std::get_if<0>(&state_);
    if (value == nullptr) detail::ResultMisused(what, std::get_if<1>(&state_));
    return value;
  }
  T* Checked(const char* what) {
    if (!ok()) ThrowOrAbort(what);
    return std::get_if<0>(&state_);
  }
  const T* Checked(const char* what) const {
    if (!ok()) ThrowOrAbort(what);
    return std::get_if<0>(&state_);
  }
  [[noreturn]] void ThrowOrAbort(const char* what) const {
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
    (void)what;
    throw BasicBadResultAccess<E>(*std::get_if<1>(&state_));
#else
    detail::ResultMisused(what, std::get_if<1>(&state_));
#endif
  }

  std::variant<T, E> state_;
};

}  // namespace xsub

#endif  // XSUB_RESULT_HPP_
