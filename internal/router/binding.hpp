#pragma once
// Reading a request: path parameters, query values and JSON bodies, with the
// failure texts handlers answer with, so handlers write no parsing of their own.
//
// JSON bodies are decoded through a field list declared once per record:
//
//   struct LoginRequest {
//     std::string email;
//     std::optional<std::string> device;
//     static const router::JsonRecord<LoginRequest>& JsonFields() {
//       static const auto r = router::JsonRecord<LoginRequest>("LoginRequest")
//                                 .Field("email", &LoginRequest::email)
//                                 .Field("device", &LoginRequest::device);
//       return r;
//     }
//   };
//   auto req = router::BindJSON<LoginRequest>(c);  // Result<LoginRequest>
//
// Decoding is lenient in the usual way of JSON servers: unknown members are
// ignored; a key matches its field exactly, else without regard to ASCII case;
// absent members keep the record's defaults; null leaves a field unchanged,
// except that it empties a std::optional (absent and null read alike) or a
// std::vector and is kept by a Json field. A value of the wrong JSON type fails:
//   json: cannot unmarshal string into field LoginRequest.email of type int
// Supported members: std::string, bool, integers, double, UUID (text), Time
// (RFC 3339 text), Json (any value as it came), db::JsonMap (an object),
// nested records, std::optional
// and std::vector of these. Other types: specialize router::JsonValue<T>.
#include <boost/uuid/uuid.hpp>
#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "internal/util/error.hpp"
#include "internal/util/time.hpp"

namespace pos::db {
struct JsonMap;
}

namespace pos::router {

class Context;
using Json = nlohmann::ordered_json;

// ---- Path parameters ----

// The `:name` parameter as a UUID; "invalid UUID length: 3" / "invalid UUID format".
Result<boost::uuids::uuid> ParamUUID(const Context& c, std::string_view name);

// ---- Query values (decoded; the first of repeated keys) ----

// Every decoded key and value is text the database can hold (UTF-8 without
// NUL); else `query parameter "search" is not valid UTF-8 text`. Handlers that
// read query text check this first and refuse with their validation answer.
Status CheckQueryText(const Context& c);

// The value when present and not empty.
std::optional<std::string> QueryText(const Context& c, std::string_view key);
// The whole text as a 64-bit whole number (an optional sign and decimal
// digits, nothing else): "12abc", "1.5", "" and values past 64 bits are none.
std::optional<std::int64_t> ParseWhole(std::string_view text);
// Absent or empty: the fallback; otherwise a whole number as ParseWhole reads
// it, else `invalid value "abc" for query parameter "page": not a whole number`
// (or ": out of range" past 64 bits).
Result<std::int64_t> QueryInt(const Context& c, std::string_view key, std::int64_t fallback);
// As QueryInt, but any value that is not a whole number leaves the fallback.
std::int64_t QueryIntOr(const Context& c, std::string_view key, std::int64_t fallback);
// Absent or empty: nullopt; otherwise a decimal number or an error.
Result<std::optional<double>> QueryDouble(const Context& c, std::string_view key);
// Absent or empty: nullopt; otherwise a UUID or the parser's error.
Result<std::optional<boost::uuids::uuid>> QueryUUID(const Context& c, std::string_view key);
// 1 t T TRUE true True / 0 f F FALSE false False; anything else (or absent): nullopt.
std::optional<bool> QueryBool(const Context& c, std::string_view key);
std::optional<bool> ParseBoolText(std::string_view text);

// ---- JSON bodies ----

// Where a value sits, for failure texts: "LoginRequest.items[2].quantity".
class JsonPath {
 public:
  explicit JsonPath(std::string root) : root_(std::move(root)) {}
  void Push(std::string segment) { segments_.push_back(std::move(segment)); }
  void Pop() { segments_.pop_back(); }
  bool AtRoot() const { return segments_.empty(); }
  std::string Text() const;
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::vector<std::string> segments_;
};

// "json: cannot unmarshal <kind> into field <path> of type <type>" (or "into
// value of type <type>" at the top). With name_number, a number names its value
// ("number 1.5"), as for numbers that do not fit an integer field.
Error JsonTypeError(const JsonPath& path, const Json& value, std::string_view type, bool name_number = false);
// "json: field <path>: <why>", for a value of the right kind that does not parse.
Error JsonValueError(const JsonPath& path, std::string_view why);

// How one C++ type is read from JSON. Specialize for types of your own.
template <class T>
struct JsonValue;

template <class T>
class JsonRecord;

template <class T>
concept JsonRecordType = requires {
  { T::JsonFields() } -> std::convertible_to<const JsonRecord<T>&>;
};

template <class T>
class JsonRecord {
 public:
  explicit JsonRecord(std::string name) : name_(std::move(name)) {}

  template <class M>
  JsonRecord& Field(std::string key, M T::*member) {
    fields_.push_back({std::move(key), [member](const Json& v, T& out, JsonPath& path) {
                         return JsonValue<M>::Decode(v, out.*member, path);
                       }});
    return *this;
  }

  const std::string& Name() const { return name_; }

  Status Decode(const Json& v, T& out, JsonPath& path) const {
    if (v.is_null()) return Ok();
    if (!v.is_object()) return Fail(JsonTypeError(path, v, name_));
    for (auto it = v.begin(); it != v.end(); ++it) {
      const Entry* f = Find(it.key());
      if (!f) continue;
      path.Push(f->key);
      Status st = f->decode(it.value(), out, path);
      path.Pop();
      if (!st) return st;
    }
    return Ok();
  }

 private:
  struct Entry {
    std::string key;
    std::function<Status(const Json&, T&, JsonPath&)> decode;
  };

  const Entry* Find(std::string_view key) const {
    for (const auto& f : fields_) {
      if (f.key == key) return &f;
    }
    for (const auto& f : fields_) {
      if (EqualFold(f.key, key)) return &f;
    }
    return nullptr;
  }

  static bool EqualFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  }

  std::string name_;
  std::vector<Entry> fields_;
};

template <>
struct JsonValue<std::string> {
  static std::string TypeName() { return "string"; }
  static Status Decode(const Json& v, std::string& out, JsonPath& path) {
    if (v.is_null()) return Ok();
    if (!v.is_string()) return Fail(JsonTypeError(path, v, TypeName()));
    out = v.get_ref<const std::string&>();
    return Ok();
  }
};

template <>
struct JsonValue<bool> {
  static std::string TypeName() { return "bool"; }
  static Status Decode(const Json& v, bool& out, JsonPath& path) {
    if (v.is_null()) return Ok();
    if (!v.is_boolean()) return Fail(JsonTypeError(path, v, TypeName()));
    out = v.get<bool>();
    return Ok();
  }
};

template <std::integral T>
  requires(!std::same_as<T, bool>)
struct JsonValue<T> {
  static std::string TypeName() {
    if constexpr (std::same_as<T, int>) return "int";
    return std::string(std::is_signed_v<T> ? "int" : "uint") + std::to_string(sizeof(T) * 8);
  }
  static Status Decode(const Json& v, T& out, JsonPath& path) {
    if (v.is_null()) return Ok();
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return Fail(JsonTypeError(path, v, TypeName(), true));
      }
      out = static_cast<T>(u);
      return Ok();
    }
    if (v.is_number_integer()) {
      const auto i = v.get<std::int64_t>();
      if constexpr (std::is_signed_v<T>) {
        if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            i > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
          return Fail(JsonTypeError(path, v, TypeName(), true));
        }
      } else {
        return Fail(JsonTypeError(path, v, TypeName(), true));  // negative into unsigned
      }
      out = static_cast<T>(i);
      return Ok();
    }
    return Fail(JsonTypeError(path, v, TypeName(), true));  // fractions and non-numbers
  }
};

template <std::floating_point T>
struct JsonValue<T> {
  static std::string TypeName() { return sizeof(T) == 4 ? "float" : "double"; }
  static Status Decode(const Json& v, T& out, JsonPath& path) {
    if (v.is_null()) return Ok();
    if (!v.is_number()) return Fail(JsonTypeError(path, v, TypeName()));
    out = v.get<T>();
    return Ok();
  }
};

template <>
struct JsonValue<boost::uuids::uuid> {
  static std::string TypeName() { return "UUID"; }
  static Status Decode(const Json& v, boost::uuids::uuid& out, JsonPath& path);
};

template <>
struct JsonValue<Time> {
  static std::string TypeName() { return "time"; }
  static Status Decode(const Json& v, Time& out, JsonPath& path);
};

// Any JSON value as it came, null included.
template <>
struct JsonValue<Json> {
  static std::string TypeName() { return "JSON value"; }
  static Status Decode(const Json& v, Json& out, JsonPath&) {
    out = v;
    return Ok();
  }
};

// A JSON object map (metadata): null leaves the map absent; anything but an
// object fails as a type mismatch.
template <>
struct JsonValue<db::JsonMap> {
  static std::string TypeName() { return "object"; }
  static Status Decode(const Json& v, db::JsonMap& out, JsonPath& path);
};

template <class U>
struct JsonValue<std::optional<U>> {
  static std::string TypeName() { return JsonValue<U>::TypeName(); }
  static Status Decode(const Json& v, std::optional<U>& out, JsonPath& path) {
    if (v.is_null()) {
      out.reset();
      return Ok();
    }
    U value = out ? std::move(*out) : U{};
    Status st = JsonValue<U>::Decode(v, value, path);
    if (!st) return st;
    out = std::move(value);
    return Ok();
  }
};

template <class U>
struct JsonValue<std::vector<U>> {
  static std::string TypeName() { return "array of " + JsonValue<U>::TypeName(); }
  static Status Decode(const Json& v, std::vector<U>& out, JsonPath& path) {
    if (v.is_null()) {
      out.clear();
      return Ok();
    }
    if (!v.is_array()) return Fail(JsonTypeError(path, v, TypeName()));
    out.clear();
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      U item{};
      path.Push("[" + std::to_string(i) + "]");
      Status st = JsonValue<U>::Decode(v[i], item, path);
      path.Pop();
      if (!st) return st;
      out.push_back(std::move(item));
    }
    return Ok();
  }
};

template <JsonRecordType T>
struct JsonValue<T> {
  static std::string TypeName() { return T::JsonFields().Name(); }
  static Status Decode(const Json& v, T& out, JsonPath& path) { return T::JsonFields().Decode(v, out, path); }
};

// Decodes a JSON value into `out`, keeping what the value does not mention.
template <class T>
Status DecodeJSONInto(const Json& v, T& out) {
  // Failure texts start from the record's name ("LoginRequest.email"); a bare
  // list starts from its index ("[2].quantity").
  JsonPath path(JsonRecordType<T> ? JsonValue<T>::TypeName() : std::string());
  return JsonValue<T>::Decode(v, out, path);
}

template <class T>
Result<T> DecodeJSON(const Json& v) {
  T out{};
  if (auto st = DecodeJSONInto(v, out); !st) return Fail(st.error());
  return out;
}

// The request body as JSON: "EOF" when empty, "invalid JSON: ..." when malformed.
Result<Json> ReadJSONBody(const Context& c);

// The body decoded into a fresh record (its member defaults apply).
template <class T>
Result<T> BindJSON(const Context& c) {
  auto body = ReadJSONBody(c);
  if (!body) return Fail(body.error());
  return DecodeJSON<T>(*body);
}

// The body decoded over a record the handler prepared (preset defaults survive).
template <class T>
Status BindJSONInto(const Context& c, T& out) {
  auto body = ReadJSONBody(c);
  if (!body) return Fail(body.error());
  return DecodeJSONInto(*body, out);
}

}  // namespace pos::router
