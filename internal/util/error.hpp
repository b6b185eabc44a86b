#pragma once
// Errors travel as values. Each layer prefixes its own context ("failed to create
// user: record not found"); the kind survives wrapping so callers can still ask
// "was this a missing row?" without parsing text.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pos {

enum class ErrorKind {
  Generic,
  NotFound,         // a lookup found no row ("record not found")
  UniqueViolation,  // the database refused a duplicate key
  Validation,       // field rules failed; field_errors() lists them
  Timeout,          // a statement or lock wait ran out of time
  Unavailable,      // no database connection could be had or kept (outage, shortage, pool wait over)
};

// One failed field rule of the declarative validator.
struct FieldError {
  std::string field;  // field name as declared in the request record
  std::string tag;    // rule name: required, email, min, ...
  std::string param;  // rule parameter as written in the rule text
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Generic)
      : message_(std::move(message)), kind_(kind) {}

  // A well-known error value: wrapping keeps its identity so is() still matches.
  static Error Sentinel(std::string message, std::string id, ErrorKind kind = ErrorKind::Generic) {
    Error e(std::move(message), kind);
    e.sentinel_ = std::move(id);
    return e;
  }
  static Error Validation(std::string message, std::vector<FieldError> fields) {
    Error e(std::move(message), ErrorKind::Validation);
    e.fields_ = std::move(fields);
    return e;
  }

  const std::string& message() const { return message_; }
  const char* what() const { return message_.c_str(); }
  ErrorKind kind() const { return kind_; }
  bool is(ErrorKind k) const { return kind_ == k; }
  bool is(const Error& sentinel) const { return !sentinel.sentinel_.empty() && sentinel.sentinel_ == sentinel_; }
  const std::vector<FieldError>& field_errors() const { return fields_; }

  // "prefix: message", keeping kind, identity and field list.
  Error Wrap(std::string_view prefix) const {
    Error e = *this;
    e.message_.reserve(prefix.size() + 2 + message_.size());
    e.message_ = std::string(prefix) + ": " + message_;
    return e;
  }

 private:
  std::string message_;
  ErrorKind kind_ = ErrorKind::Generic;
  std::string sentinel_;
  std::vector<FieldError> fields_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message, ErrorKind kind = ErrorKind::Generic) {
  return std::unexpected<Error>(Error(std::move(message), kind));
}
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline Status Ok() { return {}; }

// The text of a missing row, as every layer above the repositories sees it.
inline const Error& ErrRecordNotFound() {
  static const Error e = Error::Sentinel("record not found", "record_not_found", ErrorKind::NotFound);
  return e;
}

}  // namespace pos
