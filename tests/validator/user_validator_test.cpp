/*
 * Checks that blank detection follows Unicode white space, that password lengths are measured in
 * bytes, and that a null request yields an error result.
 */
#include "internal/validator/user_validator.hpp"

#include <gtest/gtest.h>

namespace pos::validator {
namespace {

TEST(UserValidator, BlankMeansOnlyUnicodeWhiteSpace) {
  for (std::string_view blank : {"", " ", "\t\r\n\v\f", "\u00a0", "\u3000 \u2003", "\u0085", "\u2028\u205f"}) {
    EXPECT_TRUE(IsBlank(blank)) << blank;
  }
  // Zero-width space and soft hyphen are not white space, and neither is a cut-off UTF-8 sequence:
  // "\xe3\x80" is the start of the blank U+3000 but does not count as one.
  for (std::string_view text : {"a", " a ", "\u200b", "\xc2", "\xe3\x80", "\u00ad"})
    EXPECT_FALSE(IsBlank(text)) << text;
}

TEST(UserValidator, LengthsCountBytes) {
  UserValidatorImpl v;
  contract::CreateUserRequest c;
  c.OrganizationID = boost::uuids::uuid{{1}};
  c.Email = "a@b.co";
  c.Role = "cashier";
  c.Password = "\u00e9\u00e9\u00e9";  // 3 characters, 6 bytes
  // An empty result means the request is valid.
  EXPECT_FALSE(v.ValidateCreateUserRequest(&c));
  contract::ChangePasswordRequest p{"old-pass", "\u00e9\u00e9\u00e9a"};  // 4 characters, 7 bytes
  // Seven bytes fall one short of the minimum; the fourth accented letter below brings it to
  // eight.
  EXPECT_EQ(v.ValidateChangePasswordRequest(&p)->message, "new_password must be at least 8 characters");
  p.NewPassword = "\u00e9\u00e9\u00e9\u00e9";  // 8 bytes
  EXPECT_FALSE(v.ValidateChangePasswordRequest(&p));
  EXPECT_EQ(v.ValidateCreateUserRequest(nullptr)->message, "request body is required");
  EXPECT_EQ(v.ValidateUpdateUserOutletRequest(nullptr)->code, "303");
}

}  // namespace
}  // namespace pos::validator
