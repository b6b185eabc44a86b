/*
 * Checks e-mail and phone text by scanning characters, and turns the field failures of a
 * validation error into one readable message.
 */
#include "internal/util/validation.hpp"

#include <string>

namespace pos::util {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLocalChar(char c) {
  return IsAlpha(c) || IsDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool IsDomainChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '.' || c == '-'; }

// Chooses the wording by the failed rule's tag; a tag with no wording here, such as "uuid", gives
// "ID is invalid" for a field named ID.
std::string FieldMessage(const FieldError& f) {
  if (f.tag == "required") return f.field + " is required";
  if (f.tag == "email") return f.field + " must be a valid email";
  if (f.tag == "min") return f.field + " must be at least " + f.param;
  if (f.tag == "max") return f.field + " must be at most " + f.param;
  if (f.tag == "oneof") return f.field + " must be one of: " + f.param;
  return f.field + " is invalid";
}

}  // namespace

bool isValidEmail(std::string_view text) {
  // Neither character class holds '@', so the text splits at its only '@'.
  const auto at = text.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view local = text.substr(0, at);
  const std::string_view domain = text.substr(at + 1);
  for (char c : local) {
    if (!IsLocalChar(c)) return false;
  }
  for (char c : domain) {
    if (!IsDomainChar(c)) return false;
  }
  // The final label is letters only, so the regex's "\." can only be the last dot,
  // with at least one character before it.
  const auto dot = domain.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view tld = domain.substr(dot + 1);
  if (tld.size() < 2) return false;
  for (char c : tld) {
    if (!IsAlpha(c)) return false;
  }
  return true;
}

bool isValidPhone(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // The length test comes before front(), which must not be called on empty text. The plus is
  // already gone, so "+12" counts as two digits.
  if (text.size() < 2 || text.size() > 15 || text.front() == '0') return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

Error formatValidationError(const Error& err) {
  if (err.kind() != ErrorKind::Validation || err.field_errors().empty()) return err;
  std::string text;
  for (const FieldError& f : err.field_errors()) {
    // The text is empty only before the first message, so separators fall between messages.
    if (!text.empty()) text += "; ";
    text += FieldMessage(f);
  }
  return Error(std::move(text));
}

}  // namespace pos::util
