#pragma once
// Errors as values: a small stand-in for std::expected (C++23), which the
// C++20 standard library of this toolchain does not have yet.
#include <string>
#include <utility>
#include <variant>

namespace corvane {

enum class ErrorKind {
    NotFound,    // the thing asked for does not exist (asset path, operation name)
    Invalid,     // malformed input (arguments, settings, bundle data)
    NotAllowed,  // exists, but the caller may not use it
    Failed,      // an operation was attempted and did not succeed
};

struct Error {  // NOLINT(clang-analyzer-core.uninitialized.Assign): the analyzer loses track of std::variant
    ErrorKind kind = ErrorKind::Failed;
    std::string message;
};

template <typename T>
class [[nodiscard]] Expected {
public:
    Expected(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Expected(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return m_v.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T &value() & { return std::get<0>(m_v); }
    const T &value() const & { return std::get<0>(m_v); }
    T &&value() && { return std::get<0>(std::move(m_v)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const Error &error() const { return std::get<1>(m_v); }

private:
    std::variant<T, Error> m_v;
};

template <>
class [[nodiscard]] Expected<void> {
public:
    Expected() = default;
    Expected(Error error) : m_error(std::move(error)), m_ok(false) {}
    bool has_value() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error &error() const { return m_error; }

private:
    Error m_error;
    bool m_ok = true;
};

inline Error makeError(ErrorKind kind, std::string message) { return Error{kind, std::move(message)}; }

// The two kinds most code reports.
inline Error failure(std::string message) { return makeError(ErrorKind::Failed, std::move(message)); }
inline Error invalid(std::string message) { return makeError(ErrorKind::Invalid, std::move(message)); }

}  // namespace corvane
