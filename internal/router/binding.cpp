/*
 * Turns request text and JSON into typed values, and failures into messages that name the
 * parameter or field. The query readers share QueryText, which treats an empty value like an
 * absent one, and build on strict parsers that must consume the whole text. On the JSON side, the
 * Decode functions take a JsonPath that says where the value sits, and use it in their errors.
 */
#include "internal/router/binding.hpp"

#include <charconv>
#include <system_error>

#include "internal/db/query.hpp"
#include "internal/router/http_context.hpp"
#include "internal/util/text.hpp"
#include "internal/util/uuid.hpp"

namespace pos::router {

namespace {

// Range is kept apart from Syntax so that QueryInt can say which of the two went wrong.
enum class NumberParse { Ok, Syntax, Range };

// An optional sign and decimal digits, nothing else.
NumberParse ParseWholeNumber(std::string_view s, std::int64_t& out) {
  // std::from_chars takes a minus but no plus, so the plus is removed here. Without the check that
  // follows, "+-5" would become "-5" and pass as a number.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return NumberParse::Syntax;
  }
  if (s.empty()) return NumberParse::Syntax;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec == std::errc::result_out_of_range) return NumberParse::Range;
  // end must reach the end of the text: "12a" parses as 12 but stops at the "a", so it is a syntax
  // error.
  if (ec != std::errc() || end != s.data() + s.size()) return NumberParse::Syntax;
  return NumberParse::Ok;
}

// For key "page" and value "abc" this gives: invalid value "abc" for query parameter "page": not a
// whole number.
std::string QueryFailure(std::string_view key, std::string_view value, std::string_view why) {
  std::string m = "invalid value \"";
  m.append(value).append("\" for query parameter \"").append(key).append("\": ").append(why);
  return m;
}

std::string_view KindOf(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "null";
  }
}

}  // namespace

// There is no absent case as in QueryUUID: whatever Param gives must parse as a UUID.
Result<boost::uuids::uuid> ParamUUID(const Context& c, std::string_view name) {
  return util::ParseUUIDStrict(c.Param(name));
}

Status CheckQueryText(const Context& c) {
  for (const auto& [k, v] : c.AllQuery()) {
    // The name is tested before the value, because the message for a bad value quotes the name. A
    // bad name is not quoted.
    if (!util::IsStorableText(k)) return Fail("query parameter name is not valid UTF-8 text");
    if (!util::IsStorableText(v)) return Fail("query parameter \"" + k + "\" is not valid UTF-8 text");
  }
  return Ok();
}

std::optional<std::string> QueryText(const Context& c, std::string_view key) {
  auto v = c.Query(key);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::optional<std::int64_t> ParseWhole(std::string_view text) {
  std::int64_t out = 0;
  if (ParseWholeNumber(text, out) != NumberParse::Ok) return std::nullopt;
  return out;
}

// Only an absent or empty parameter gives the fallback; text that is present but not a valid
// number is an error. QueryIntOr uses the fallback for both.
Result<std::int64_t> QueryInt(const Context& c, std::string_view key, std::int64_t fallback) {
  auto v = QueryText(c, key);
  if (!v) return fallback;
  std::int64_t out = 0;
  switch (ParseWholeNumber(*v, out)) {
    case NumberParse::Ok: return out;
    case NumberParse::Range: return Fail(QueryFailure(key, *v, "out of range"));
    case NumberParse::Syntax: break;
  }
  return Fail(QueryFailure(key, *v, "not a whole number"));
}

std::int64_t QueryIntOr(const Context& c, std::string_view key, std::int64_t fallback) {
  return QueryInt(c, key, fallback).value_or(fallback);
}

Result<std::optional<double>> QueryDouble(const Context& c, std::string_view key) {
  auto v = QueryText(c, key);
  if (!v) return std::optional<double>();
  std::string_view s = *v;
  // front() needs a non-empty text, which QueryText guarantees. A lone "+" leaves nothing and is
  // refused by the empty test below.
  if (s.front() == '+') s.remove_prefix(1);
  double out = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // A number too large for a double, such as 1e999, also ends here as "not a number"; unlike
  // QueryInt, there is no separate range message.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
    return Fail(QueryFailure(key, *v, "not a number"));
  }
  return std::optional<double>(out);
}

Result<std::optional<boost::uuids::uuid>> QueryUUID(const Context& c, std::string_view key) {
  auto v = QueryText(c, key);
  if (!v) return std::optional<boost::uuids::uuid>();
  auto id = util::ParseUUIDStrict(*v);
  if (!id) return Fail(id.error());
  return std::optional<boost::uuids::uuid>(*id);
}

// Only these spellings count; "yes" or "tRUE" give no value.
std::optional<bool> ParseBoolText(std::string_view t) {
  if (t == "1" || t == "t" || t == "T" || t == "TRUE" || t == "true" || t == "True") return true;
  if (t == "0" || t == "f" || t == "F" || t == "FALSE" || t == "false" || t == "False") return false;
  return std::nullopt;
}

// An unreadable value looks the same as an absent one, so the caller gets no error to report.
std::optional<bool> QueryBool(const Context& c, std::string_view key) {
  auto v = c.Query(key);
  if (!v) return std::nullopt;
  return ParseBoolText(*v);
}

std::string JsonPath::Text() const {
  std::string out = root_;
  for (const auto& s : segments_) {
    // Index segments attach without a dot: root "Order" with segments "items", "[2]" and "price"
    // gives "Order.items[2].price". The empty test comes first because front() needs a character.
    if (s.empty() || s.front() != '[') out.push_back('.');
    out.append(s);
  }
  return out;
}

// name_number adds the number itself, as in "cannot unmarshal number 5.5 into field Order.count of
// type int", for cases where the value is the problem and not just its kind.
Error JsonTypeError(const JsonPath& path, const Json& value, std::string_view type, bool name_number) {
  std::string m = "json: cannot unmarshal ";
  m.append(KindOf(value));
  if (name_number && value.is_number()) m.append(" ").append(value.dump());
  if (path.AtRoot()) {
    m.append(" into value of type ");
  } else {
    m.append(" into field ").append(path.Text()).append(" of type ");
  }
  m.append(type);
  return Error(std::move(m));
}

Error JsonValueError(const JsonPath& path, std::string_view why) {
  std::string m = "json: ";
  if (!path.AtRoot()) m.append("field ").append(path.Text()).append(": ");
  m.append(why);
  return Error(std::move(m));
}

Status JsonValue<boost::uuids::uuid>::Decode(const Json& v, boost::uuids::uuid& out, JsonPath& path) {
  // null counts as not given: out keeps the value it had, so the caller's default survives. The
  // Time and JsonMap decoders do the same.
  if (v.is_null()) return Ok();
  if (!v.is_string()) return Fail(JsonTypeError(path, v, TypeName()));
  auto id = util::ParseUUIDStrict(v.get_ref<const std::string&>());
  if (!id) return Fail(JsonValueError(path, id.error().message()));
  out = *id;
  return Ok();
}

Status JsonValue<Time>::Decode(const Json& v, Time& out, JsonPath& path) {
  if (v.is_null()) return Ok();
  if (!v.is_string()) return Fail(JsonTypeError(path, v, TypeName()));
  auto t = ParseRFC3339(v.get_ref<const std::string&>());
  if (!t) return Fail(JsonValueError(path, t.error().message()));
  // out is assigned only after a successful parse, so a failed decode leaves it untouched.
  out = *t;
  return Ok();
}

Status JsonValue<db::JsonMap>::Decode(const Json& v, db::JsonMap& out, JsonPath& path) {
  if (v.is_null()) return Ok();
  if (!v.is_object()) return Fail(JsonTypeError(path, v, TypeName()));
  // Copies the whole object, so the map stays valid after the request body is gone.
  out.value = v;
  return Ok();
}

Result<Json> ReadJSONBody(const Context& c) { return c.BodyJSON(); }

}  // namespace pos::router
