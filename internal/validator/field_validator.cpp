/*
 * Turns a field's comma-separated rule text into typed operands once, then checks values against
 * them. Compile splits the text and has CompileOne look each rule up in kRuleTable, test that it
 * suits the field's kind and parse its parameter; a bad rule throws std::logic_error through
 * Reject. Evaluate runs the compiled rules in written order and returns the first failure, leaving
 * all but required and omitempty to Passes. CompileOne and Passes must agree on which operand an
 * op and kind use, since Passes reads it without further checks.
 */
#include "internal/validator/field_validator.hpp"

#include "internal/util/strings.hpp"

#include <boost/url/parse.hpp>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "internal/util/text.hpp"
#include "internal/util/validation.hpp"

namespace pos::validator::detail {
namespace {

using util::Cat;

// Min and Gte, Max and Lte, and Len and Eq share a comparison in Compare but stay apart, because
// on a string Eq compares the content while Len counts characters.
enum class Op { Required, OmitEmpty, Email, Min, Max, Len, Eq, Ne, Gt, Gte, Lt, Lte, OneOf, Uuid, Numeric, Url };

struct RuleInfo {
  std::string_view name;
  Op op;
  bool takes_param;
  // Field kinds the rule makes sense for, as a bit set of ValueKind.
  unsigned kinds;
};

// Each kind is a bit position, so a rule's permitted kinds fit in one unsigned and a single AND
// tests them.
constexpr unsigned Bit(ValueKind k) { return 1u << static_cast<unsigned>(k); }
constexpr unsigned kAny = Bit(ValueKind::String) | Bit(ValueKind::Integer) | Bit(ValueKind::Real) |
                          Bit(ValueKind::Bool) | Bit(ValueKind::Uuid) | Bit(ValueKind::Sequence);
constexpr unsigned kNumbers = Bit(ValueKind::Integer) | Bit(ValueKind::Real);
constexpr unsigned kSized = Bit(ValueKind::String) | kNumbers | Bit(ValueKind::Sequence);

// A new rule needs an entry here and a branch in Passes for each kind it lists; without the branch
// it compiles but fails on every value.
constexpr RuleInfo kRuleTable[] = {
    {"required", Op::Required, false, kAny},
    {"omitempty", Op::OmitEmpty, false, kAny},
    {"email", Op::Email, false, Bit(ValueKind::String)},
    {"min", Op::Min, true, kSized},
    {"max", Op::Max, true, kSized},
    {"len", Op::Len, true, kSized},
    {"eq", Op::Eq, true, kSized | Bit(ValueKind::Bool)},
    {"ne", Op::Ne, true, kSized | Bit(ValueKind::Bool)},
    {"gt", Op::Gt, true, kSized},
    {"gte", Op::Gte, true, kSized},
    {"lt", Op::Lt, true, kSized},
    {"lte", Op::Lte, true, kSized},
    {"oneof", Op::OneOf, true, Bit(ValueKind::String) | kNumbers},
    {"uuid", Op::Uuid, false, Bit(ValueKind::String) | Bit(ValueKind::Uuid)},
    {"numeric", Op::Numeric, false, Bit(ValueKind::String) | kNumbers},
    {"url", Op::Url, false, Bit(ValueKind::String)},
};

// Only the operands that the op and the field's kind call for are filled; the others keep their
// defaults.
struct CompiledRule {
  Op op = Op::Required;
  std::string tag;
  std::string param;  // as written, for messages
  std::string text;   // string eq/ne operand
  // For integer fields the bound on the value; for strings and sequences the bound on the length.
  std::int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::vector<std::string> words;
  std::vector<std::int64_t> integer_words;
  std::vector<double> real_words;
};

std::string_view KindName(ValueKind k) {
  switch (k) {
    case ValueKind::String: return "string";
    case ValueKind::Integer: return "integer";
    case ValueKind::Real: return "floating-point";
    case ValueKind::Bool: return "bool";
    case ValueKind::Uuid: return "uuid";
    case ValueKind::Sequence: return "vector";
  }
  return "unknown";
}

template <class N>
bool ParseWhole(std::string_view s, N& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out);
  if (ec != std::errc{} || ptr != end) return false;
  // from_chars also reads "inf" and "nan", which would make useless bounds.
  if constexpr (std::is_floating_point_v<N>) return std::isfinite(out);
  return true;
}

// A literal comma inside a parameter is written 0x2C, since ',' separates rules.
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    // The match is exact: "a0x2Cb" becomes "a,b", while a lower-case "0x2c" stays as it is.
    if (s.substr(i, 4) == "0x2C") {
      out.push_back(',');
      i += 4;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// Words split on spaces; 'single quotes' keep a word with spaces together.
bool SplitWords(std::string_view s, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
    } else if (s[i] == '\'') {
      const auto close = s.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      out.emplace_back(s.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      const auto space = s.find(' ', i);
      const auto end = space == std::string_view::npos ? s.size() : space;
      out.emplace_back(s.substr(i, end - i));
      i = end;
    }
  }
  return !out.empty();
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Canonical 8-4-4-4-12 hex form, either case.
bool IsUuidText(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Dashes are required at these four positions and refused elsewhere, where only hex digits
    // pass.
    if (dash ? s[i] != '-' : !IsHex(s[i])) return false;
  }
  return true;
}

// ^[-+]?[0-9]+(\.[0-9]+)?$
bool IsNumericText(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (!digits()) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

bool IsHttpUrl(std::string_view s) {
  auto url = boost::urls::parse_uri(s);
  if (!url) return false;
  const auto scheme = url->scheme_id();
  if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) return false;
  return url->has_authority() && !url->encoded_host().empty();
}

bool IsZero(const ValueView& v) {
  switch (v.kind) {
    case ValueKind::String: return v.text.empty();
    case ValueKind::Integer: return v.integer == 0;
    case ValueKind::Real: return v.real == 0;
    case ValueKind::Bool: return !v.boolean;
    // A missing pointer counts as the nil UUID, and is tested first so that it is never followed.
    case ValueKind::Uuid: return v.uuid == nullptr || v.uuid->is_nil();
    case ValueKind::Sequence: return v.length == 0;
  }
  return true;
}

// Optionals are "empty" only when they hold nothing; a held "" or 0 counts as given.
bool IsEmpty(const ValueView& v) { return v.optional ? !v.present : IsZero(v); }

template <class N>
bool Compare(Op op, N value, N bound) {
  switch (op) {
    case Op::Min:
    case Op::Gte: return value >= bound;
    case Op::Max:
    case Op::Lte: return value <= bound;
    case Op::Len:
    case Op::Eq: return value == bound;
    case Op::Ne: return value != bound;
    case Op::Gt: return value > bound;
    case Op::Lt: return value < bound;
    default: return false;
  }
}

// Used both when compiling and when checking, so an op added here gets its operand parsed and is
// then sent to Compare, which needs a case for it as well.
bool IsComparison(Op op) {
  switch (op) {
    case Op::Min:
    case Op::Max:
    case Op::Len:
    case Op::Eq:
    case Op::Ne:
    case Op::Gt:
    case Op::Gte:
    case Op::Lt:
    case Op::Lte: return true;
    default: return false;
  }
}

// Expects a value that is present and a rule other than required or omitempty; Evaluate deals with
// those first.
bool Passes(const CompiledRule& r, const ValueView& v) {
  switch (v.kind) {
    case ValueKind::String:
      // Equality on strings has to come before the general comparison, which works on length:
      // "eq=abc" wants that very text, "len=3" any three characters, counted as characters and not
      // bytes.
      if (r.op == Op::Eq) return v.text == r.text;
      if (r.op == Op::Ne) return v.text != r.text;
      if (IsComparison(r.op)) return Compare<std::int64_t>(r.op, static_cast<std::int64_t>(util::Utf8Length(v.text)), r.integer);
      switch (r.op) {
        case Op::OneOf:
          for (const auto& w : r.words) {
            if (v.text == w) return true;
          }
          return false;
        case Op::Email: return util::isValidEmail(v.text);
        case Op::Uuid: return IsUuidText(v.text);
        case Op::Numeric: return IsNumericText(v.text);
        case Op::Url: return IsHttpUrl(v.text);
        default: return false;
      }
    case ValueKind::Integer:
      if (IsComparison(r.op)) return Compare(r.op, v.integer, r.integer);
      if (r.op == Op::OneOf) {
        for (auto w : r.integer_words) {
          if (v.integer == w) return true;
        }
        return false;
      }
      // A numeric field is a number already, so "numeric" has nothing left to check.
      return r.op == Op::Numeric;
    case ValueKind::Real:
      if (IsComparison(r.op)) return Compare(r.op, v.real, r.real);
      if (r.op == Op::OneOf) {
        for (auto w : r.real_words) {
          if (v.real == w) return true;
        }
        return false;
      }
      return r.op == Op::Numeric;
    case ValueKind::Bool:
      if (r.op == Op::Eq) return v.boolean == r.boolean;
      if (r.op == Op::Ne) return v.boolean != r.boolean;
      return false;
    // Any typed UUID passes, the nil one included; refusing nil takes "required".
    case ValueKind::Uuid: return r.op == Op::Uuid;
    case ValueKind::Sequence:
      // On a sequence every comparison, eq and ne included, is about the number of elements.
      return IsComparison(r.op) && Compare<std::int64_t>(r.op, static_cast<std::int64_t>(v.length), r.integer);
  }
  return false;
}

// Being noreturn, it lets CompileOne use info after the null check without another branch.
[[noreturn]] void Reject(std::string_view record, std::string_view field, std::string_view rule, std::string_view why) {
  throw std::logic_error(Cat({"invalid rule \"", rule, "\" on ", record, ".", field, ": ", why}));
}

CompiledRule CompileOne(std::string_view record, std::string_view field, std::string_view part, ValueKind kind) {
  const auto eq = part.find('=');
  // Only the first '=' separates name and parameter, so "eq=a=b" compares with "a=b". Without one,
  // eq is npos and the name is the whole part.
  const std::string_view name = part.substr(0, eq);
  const bool has_param = eq != std::string_view::npos;
  const std::string param = has_param ? Unescape(part.substr(eq + 1)) : std::string();

  const RuleInfo* info = nullptr;
  for (const RuleInfo& candidate : kRuleTable) {
    if (candidate.name == name) info = &candidate;
  }
  if (info == nullptr) Reject(record, field, part, "unknown rule");
  if (info->takes_param && (!has_param || param.empty())) Reject(record, field, part, "missing parameter");
  if (!info->takes_param && has_param) Reject(record, field, part, "takes no parameter");
  if ((info->kinds & Bit(kind)) == 0) {
    Reject(record, field, part, Cat({"not applicable to a ", KindName(kind), " field"}));
  }

  CompiledRule r;
  r.op = info->op;
  r.tag = std::string(name);
  // The raw spelling is kept for messages, so an escaped comma still shows as 0x2C there, while
  // the operands below come from the unescaped text.
  r.param = has_param ? std::string(part.substr(eq + 1)) : std::string();

  if (r.op == Op::OneOf) {
    // Unescaping came before this split, so a 0x2C inside a word is a plain comma by now and
    // doesn't divide it.
    if (!SplitWords(param, r.words)) Reject(record, field, part, "malformed word list");
    for (const auto& w : r.words) {
      if (kind == ValueKind::Integer) {
        std::int64_t n = 0;
        if (!ParseWhole(w, n)) Reject(record, field, part, Cat({"word \"", w, "\" is not an integer"}));
        r.integer_words.push_back(n);
      } else if (kind == ValueKind::Real) {
        double d = 0;
        if (!ParseWhole(w, d)) Reject(record, field, part, Cat({"word \"", w, "\" is not a number"}));
        r.real_words.push_back(d);
      }
    }
  } else if (IsComparison(r.op)) {
    if (kind == ValueKind::String && (r.op == Op::Eq || r.op == Op::Ne)) {
      r.text = param;
    } else if (kind == ValueKind::Bool) {
      if (param != "true" && param != "false") Reject(record, field, part, "parameter must be true or false");
      r.boolean = param == "true";
    } else if (kind == ValueKind::Real) {
      if (!ParseWhole(param, r.real)) Reject(record, field, part, "parameter must be a number");
    } else if (kind == ValueKind::Integer) {
      if (!ParseWhole(param, r.integer)) Reject(record, field, part, "parameter must be an integer");
    } else if (!ParseWhole(param, r.integer) || r.integer < 0) {
      Reject(record, field, part, "parameter must be a non-negative integer");
    }
  }
  return r;
}

}  // namespace

struct CompiledField {
  std::vector<CompiledRule> rules;
};

std::shared_ptr<const CompiledField> Compile(std::string_view record, std::string_view field, std::string_view rules,
                                             ValueKind kind) {
  auto compiled = std::make_shared<CompiledField>();
  if (rules.empty()) Reject(record, field, rules, "no rules");
  std::size_t start = 0;
  while (true) {
    const auto comma = rules.find(',', start);
    const std::string_view part = rules.substr(start, comma == std::string_view::npos ? rules.npos : comma - start);
    // Catches doubled and trailing commas: "required," leaves an empty last part.
    if (part.empty()) Reject(record, field, rules, "empty rule");
    compiled->rules.push_back(CompileOne(record, field, part, kind));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return compiled;
}

// Order matters: with "omitempty,min=1" a plain 0 is accepted at once, with "min=1,omitempty" it
// fails on min before omitempty is reached.
std::optional<FieldError> Evaluate(const CompiledField& compiled, const std::string& field, const ValueView& value) {
  for (const CompiledRule& r : compiled.rules) {
    bool ok = true;
    if (r.op == Op::OmitEmpty) {
      // Ends the whole check, not just this rule, so the rules after it apply only to values that
      // were given.
      if (IsEmpty(value)) return std::nullopt;
      continue;
    }
    if (r.op == Op::Required) {
      ok = !IsEmpty(value);
    } else {
      // An absent value fails any rule reached here, so an optional field that may be left out
      // needs omitempty first. Values that aren't optional must have present set as well.
      ok = value.present && Passes(r, value);
    }
    if (!ok) return FieldError{field, r.tag, r.param};
  }
  return std::nullopt;
}

// Gives, for example, "Key: 'Order.Total' Error:Field validation for 'Total' failed on the 'min'
// tag"; the rule's parameter is left out.
std::string FailureLine(std::string_view record, const FieldError& failure) {
  return Cat({"Key: '", record, ".", failure.field, "' Error:Field validation for '", failure.field, "' failed on the '",
              failure.tag, "' tag"});
}

}  // namespace pos::validator::detail
