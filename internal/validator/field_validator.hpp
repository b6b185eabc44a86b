#pragma once
// Declarative rules for request records, in the tag-validator style:
//
//   static const Rules<CreateTableRequest> kRules =
//       Rules<CreateTableRequest>("CreateTableRequest")
//           .Field("TableName", &CreateTableRequest::table_name, "required,max=100")
//           .Field("Capacity", &CreateTableRequest::capacity, "required,min=1,max=20");
//   if (auto st = validator.Struct(req, kRules); !st) return st;
//
// Rule texts are checked when the Rules object is built (start-up): an empty or unknown
// rule, a missing or malformed parameter, or a rule that makes no sense for the
// field's type throws std::logic_error.
//
// Rules run left to right and a field reports only its first failing rule.
//   required   value is not zero ("" / 0 / false / nil uuid / empty vector);
//              for std::optional: it holds a value (later rules see that value)
//   omitempty  stop here, passing, when the value is zero / the optional is empty
//   min max len gt gte lt lte   strings: UTF-8 character count; numbers: value;
//              vectors: length
//   eq ne      strings: the text itself; numbers and bools: value; vectors: length
//   oneof=a b 'c d'   one of the words (numbers compare numerically)
//   email uuid numeric url   string forms (url: absolute http/https)
// An empty optional that reaches any rule other than omitempty fails that rule.
#include <boost/uuid/uuid.hpp>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "internal/util/error.hpp"
#include "internal/util/time.hpp"

namespace pos::validator {

namespace detail {

enum class ValueKind { String, Integer, Real, Bool, Uuid, Sequence };

// A field value seen through the rules; only the member matching `kind` is used.
struct ValueView {
  ValueKind kind = ValueKind::String;
  bool optional = false;  // declared as std::optional
  bool present = true;    // false for an empty optional
  std::string_view text;
  std::int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  const boost::uuids::uuid* uuid = nullptr;
  std::size_t length = 0;
};

struct CompiledField;  // parsed rule list, defined in the .cpp

// Throws std::logic_error for a rule text that cannot apply to a field of `kind`.
std::shared_ptr<const CompiledField> Compile(std::string_view record, std::string_view field, std::string_view rules,
                                             ValueKind kind);

std::optional<FieldError> Evaluate(const CompiledField& rules, const std::string& field, const ValueView& value);

std::string FailureLine(std::string_view record, const FieldError& failure);

template <class F>
inline constexpr bool kUnsupported = false;

template <class F>
struct FieldTraits {
  static_assert(kUnsupported<F>, "field type not supported by validator::Rules");
};

template <>
struct FieldTraits<std::string> {
  static constexpr ValueKind kKind = ValueKind::String;
  static ValueView View(const std::string& v) {
    ValueView out;
    out.kind = kKind;
    out.text = v;
    return out;
  }
};

template <>
struct FieldTraits<bool> {
  static constexpr ValueKind kKind = ValueKind::Bool;
  static ValueView View(bool v) {
    ValueView out;
    out.kind = kKind;
    out.boolean = v;
    return out;
  }
};

template <std::signed_integral F>
  requires(!std::same_as<F, bool>)
struct FieldTraits<F> {
  static constexpr ValueKind kKind = ValueKind::Integer;
  static ValueView View(F v) {
    ValueView out;
    out.kind = kKind;
    out.integer = static_cast<std::int64_t>(v);
    return out;
  }
};

template <std::floating_point F>
struct FieldTraits<F> {
  static constexpr ValueKind kKind = ValueKind::Real;
  static ValueView View(F v) {
    ValueView out;
    out.kind = kKind;
    out.real = static_cast<double>(v);
    return out;
  }
};

template <>
struct FieldTraits<boost::uuids::uuid> {
  static constexpr ValueKind kKind = ValueKind::Uuid;
  static ValueView View(const boost::uuids::uuid& v) {
    ValueView out;
    out.kind = kKind;
    out.uuid = &v;
    return out;
  }
};

// Times are checked as their count since the epoch; "required" asks for a set one.
template <>
struct FieldTraits<Time> {
  static constexpr ValueKind kKind = ValueKind::Integer;
  static ValueView View(const Time& v) {
    ValueView out;
    out.kind = kKind;
    out.integer = static_cast<std::int64_t>(v.time_since_epoch().count());
    return out;
  }
};

template <class U, class A>
struct FieldTraits<std::vector<U, A>> {
  static constexpr ValueKind kKind = ValueKind::Sequence;
  static ValueView View(const std::vector<U, A>& v) {
    ValueView out;
    out.kind = kKind;
    out.length = v.size();
    return out;
  }
};

template <class U>
struct FieldTraits<std::optional<U>> {
  static constexpr ValueKind kKind = FieldTraits<U>::kKind;
  static ValueView View(const std::optional<U>& v) {
    ValueView out;
    if (v) {
      out = FieldTraits<U>::View(*v);
    } else {
      out.kind = kKind;
      out.present = false;
    }
    out.optional = true;
    return out;
  }
};

}  // namespace detail

template <class T>
class Rules {
 public:
  explicit Rules(std::string record_name) : record_(std::move(record_name)) {}

  template <class F>
  Rules& Field(std::string name, F T::*member, std::string_view rule_text) {
    using Traits = detail::FieldTraits<std::remove_cv_t<F>>;
    auto compiled = detail::Compile(record_, name, rule_text, Traits::kKind);
    fields_.push_back(Entry{std::move(name), std::move(compiled),
                            [member](const T& value) { return Traits::View(value.*member); }});
    return *this;
  }

  std::vector<FieldError> Check(const T& value) const {
    std::vector<FieldError> failures;
    for (const Entry& e : fields_) {
      if (auto failure = detail::Evaluate(*e.rules, e.name, e.view(value))) failures.push_back(std::move(*failure));
    }
    return failures;
  }

  const std::string& record_name() const { return record_; }

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<const detail::CompiledField> rules;
    std::function<detail::ValueView(const T&)> view;
  };

  std::string record_;
  std::vector<Entry> fields_;
};

class FieldValidator {
 public:
  // Ok, or Error::Validation whose text has one line per failure:
  // "Key: 'Record.Field' Error:Field validation for 'Field' failed on the 'tag' tag".
  template <class T>
  Status Struct(const T& value, const Rules<T>& rules) const {
    std::vector<FieldError> failures = rules.Check(value);
    if (failures.empty()) return Ok();
    std::string text;
    for (const FieldError& f : failures) {
      if (!text.empty()) text += '\n';
      text += detail::FailureLine(rules.record_name(), f);
    }
    return Fail(Error::Validation(std::move(text), std::move(failures)));
  }
};

}  // namespace pos::validator
