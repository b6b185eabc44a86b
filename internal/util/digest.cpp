/*
 * Wraps OpenSSL's HMAC and SHA-256 so that they return raw bytes in a std::string, which HexLower
 * can then turn into text.
 */
#include "internal/util/digest.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

namespace pos::util {

Result<std::string> Hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
  // Sized for the largest digest OpenSSL supports; len then tells how much of it was filled.
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  if (HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
           data.size(), out.data(), &len) == nullptr) {
    return Fail("hmac computation failed");
  }
  // The explicit length matters because raw digest bytes may include zeros.
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

std::string Sha256(std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, since a negative char would give a negative index after the shift. The byte 0xAB
  // becomes "ab", high half first.
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

}  // namespace pos::util
