#pragma once
// Hashes and MACs over OpenSSL, as raw bytes or lower-case hex.
#include <openssl/types.h>

#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace pos::util {

// The MAC of data under key with the given digest, as raw bytes.
Result<std::string> Hmac(const EVP_MD* md, std::string_view key, std::string_view data);

// SHA-256 of data, as raw bytes.
std::string Sha256(std::string_view data);

// Lower-case hexadecimal form of raw bytes.
std::string HexLower(std::string_view bytes);

}  // namespace pos::util
