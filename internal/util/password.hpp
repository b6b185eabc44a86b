#pragma once
// bcrypt password hashes through libxcrypt: new hashes are "$2a$" at cost 10;
// stored "$2a$", "$2b$" and "$2y$" hashes verify.
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace pos::util {

inline constexpr int kBcryptCost = 10;

// A fresh salted hash of the password. Passwords longer than 72 bytes are
// refused rather than silently cut, and so are passwords holding a NUL byte
// (the C interface would stop reading there).
Result<std::string> HashPassword(std::string_view password, int cost = kBcryptCost);

// True only when the password matches a well-formed bcrypt hash. An unreadable
// hash, or a hash of another scheme, never matches.
bool CheckPassword(std::string_view password, std::string_view hash);

}  // namespace pos::util
