/*
 * Checks bcrypt hashing and verification: the output format, compatible version prefixes, and
 * inputs that must be refused.
 */
#include "internal/util/password.hpp"

#include <gtest/gtest.h>

namespace pos::util {
namespace {

TEST(Password, HashIsBcrypt2aCost10AndVerifies) {
  auto h = HashPassword("s3cret-pass");
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(h->substr(0, 7), "$2a$10$");
  // 7 characters of prefix, 22 of salt and 31 of digest make 60.
  EXPECT_EQ(h->size(), 60u);
  EXPECT_TRUE(CheckPassword("s3cret-pass", *h));
  EXPECT_FALSE(CheckPassword("s3cret-pasS", *h));
  EXPECT_FALSE(CheckPassword("", *h));
  // Cost 4 is the lowest bcrypt allows and keeps the test quick.
  EXPECT_NE(*HashPassword("s3cret-pass", 4), *HashPassword("s3cret-pass", 4));  // salted
}

TEST(Password, ExistingHashesOfOtherBcryptVersionsVerify) {
  // A published crypt_blowfish vector; the 2a, 2b and 2y forms agree for such passwords.
  const std::string tail = "05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
  for (const char* prefix : {"$2a$", "$2b$", "$2y$"}) {
    EXPECT_TRUE(CheckPassword("U*U", prefix + tail)) << prefix;
    EXPECT_FALSE(CheckPassword("U*V", prefix + tail)) << prefix;
  }
}

TEST(Password, UnreadableHashesAndOddPasswordsNeverMatch) {
  const std::string good = *HashPassword("abcdef", 4);
  for (std::string_view hash : {"", "plain", "$2a$10$short", "$1$abcdefgh$", "$y$j9T$abc", "ab"}) {
    EXPECT_FALSE(CheckPassword("abcdef", hash)) << hash;
  }
  // Code that stopped at the NUL byte would see "abcdef" and match.
  EXPECT_FALSE(CheckPassword(std::string("abcdef\0x", 8), good));
  // bcrypt uses at most 72 bytes of a password, so 72 is accepted and 73 refused instead of being
  // silently cut.
  EXPECT_EQ(HashPassword(std::string(73, 'a')).error().message(), "bcrypt: password length exceeds 72 bytes");
  EXPECT_TRUE(HashPassword(std::string(72, 'a'), 4));
  EXPECT_FALSE(HashPassword(std::string("ab\0cd", 5), 4));
}

}  // namespace
}  // namespace pos::util
