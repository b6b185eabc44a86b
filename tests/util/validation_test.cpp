/*
 * These tests pin down the email check, the phone check and the formatter that rewrites a
 * validation error as readable text. The first two run tables of accepted and rejected strings,
 * with stray blanks and line breaks among the rejected ones, because a match on part of the text
 * is not enough. The formatter tests build errors from FieldError values, first one at a time and
 * then all in one error. The last test covers errors that carry no field list and must come
 * through unchanged.
 */
#include "internal/util/validation.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pos::util {
namespace {

TEST(IsValidEmail, MatchesTheWholeText) {
  struct Case {
    std::string text;
    bool want;
  };
  const Case cases[] = {
      {"user@example.com", true},
      {"first.last+tag-x@example.com", true},    // dots, plus and hyphen in the local part
      {"a_b%c@mail.example.co.id", true},        // multi-label domain
      {"a@x.y.com", true},
      {"a@b.co", true},
      {"A@B.CO", true},
      {"a@my-host.io", true},
      {"a@bc", false},                           // no dot after @
      {"a@b.c", false},                          // last label has one letter
      {"a@b.c0m", false},                        // last label must be letters
      {"a@.com", false},                         // nothing before the dot
      {"@example.com", false},
      {"a@", false},
      {"a", false},
      {"", false},
      {"a@b@example.com", false},
      {"a b@example.com", false},
      {"a@exa_mple.com", false},
      {"user@example.com\n", false},             // $ is the very end, not before a line break
      {"\nuser@example.com", false},
      {" user@example.com", false},
      {"us\xc3\xa9r@example.com", false},        // non-ASCII letters are outside the classes
  };
  // The text is printed between quotes so that an empty string or a trailing line break still
  // shows up in a failure message.
  for (const auto& c : cases) EXPECT_EQ(isValidEmail(c.text), c.want) << '"' << c.text << '"';
}

// The plus sign does not count towards the limit: "+123456789012345" is 16 characters long but has
// 15 digits and passes, while 16 bare digits fail.
TEST(IsValidPhone, AcceptsTwoToFifteenDigitsWithOptionalPlus) {
  struct Case {
    std::string text;
    bool want;
  };
  const Case cases[] = {
      {"628123456789", true},     // 12 digits starting with 6
      {"+628123456789", true},
      {"12", true},               // shortest
      {"+12", true},
      {"123456789012345", true},  // 15 digits
      {"+123456789012345", true},
      {"08123456789", false},     // leading zero
      {"+08123456789", false},
      {"+1", false},              // '+' with one digit
      {"1", false},
      {"1234567890123456", false},  // 16 digits
      {"+1234567890123456", false},
      {"+", false},
      {"", false},
      {"62 812 3456 789", false},
      {"62-812-3456-789", false},
      {"++628123456789", false},
      {"628123456789\n", false},
      {"62812345678a", false},
      {"\xd9\xa6\xd9\xa2\xd9\xa8", false},  // Arabic-Indic digits are not \d here
  };
  for (const auto& c : cases) EXPECT_EQ(isValidPhone(c.text), c.want) << '"' << c.text << '"';
}

TEST(FormatValidationError, OneMessagePerFieldInOrder) {
  struct Case {
    // Filled as field name, failing tag, rule parameter. Tags without their own wording, such as
    // url and gte here, fall back to "is invalid" and drop the parameter.
    FieldError field;
    const char* want;
  };
  const Case cases[] = {
      {{"Name", "required", ""}, "Name is required"},
      {{"Email", "email", ""}, "Email must be a valid email"},
      {{"Password", "min", "8"}, "Password must be at least 8"},
      {{"TableName", "max", "100"}, "TableName must be at most 100"},
      {{"Status", "oneof", "available occupied"}, "Status must be one of: available occupied"},
      {{"Website", "url", ""}, "Website is invalid"},
      {{"Quantity", "gte", "1"}, "Quantity is invalid"},
  };
  std::vector<FieldError> all;
  std::string joined;
  for (const auto& c : cases) {
    // The original message "raw" must not appear in the result, since the text is built from the
    // field list.
    const Error single = formatValidationError(Error::Validation("raw", {c.field}));
    EXPECT_EQ(single.message(), c.want);
    // The result is a plain error with no field list, so a caller that needs tags or parameters
    // has to read them before formatting.
    EXPECT_EQ(single.kind(), ErrorKind::Generic);
    EXPECT_TRUE(single.field_errors().empty());
    all.push_back(c.field);
    if (!joined.empty()) joined += "; ";
    joined += c.want;
  }
  // One error holding all the fields must give the single messages joined by "; ", in the order
  // the fields were added, with no separator at either end.
  EXPECT_EQ(formatValidationError(Error::Validation("raw", all)).message(), joined);
}

// The last case has the validation kind but an empty field list. There is nothing to build a
// sentence from, so its own message has to survive.
TEST(FormatValidationError, LeavesOtherErrorsAlone) {
  const Error cases[] = {
      Error("failed to create user: boom"),
      Error("record not found", ErrorKind::NotFound),
      ErrRecordNotFound().Wrap("failed to get table"),
      Error::Validation("validation without fields", {}),
  };
  for (const Error& e : cases) {
    const Error got = formatValidationError(e);
    EXPECT_EQ(got.message(), e.message());
    EXPECT_EQ(got.kind(), e.kind());
  }
  // Equal message and kind would not prove that the wrapped cause is still there, so identity is
  // checked separately with is().
  EXPECT_TRUE(formatValidationError(ErrRecordNotFound().Wrap("x")).is(ErrRecordNotFound()));
}

}  // namespace
}  // namespace pos::util
