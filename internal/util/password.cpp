/*
 * Makes and checks salted bcrypt hashes through libxcrypt. HashPassword draws a setting string
 * with a new salt and hashes under it; CheckPassword hashes again with the stored hash as the
 * setting, because that text carries scheme, cost and salt, and compares the results. Each call
 * works in a heap buffer of its own, so calls share no state.
 */
#include "internal/util/password.hpp"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>

namespace pos::util {
namespace {

constexpr std::size_t kMaxPasswordBytes = 72;

bool IsBcryptHash(std::string_view h) {
  // The size test comes first so that the indexes up to 3 exist. Only the prefix is judged here;
  // crypt_rn reads the rest.
  return h.size() > 4 && h[0] == '$' && h[1] == '2' && (h[2] == 'a' || h[2] == 'b' || h[2] == 'y') && h[3] == '$';
}

// crypt_data is ~32 KiB: it lives on the heap, never on a coroutine stack.
std::unique_ptr<crypt_data> NewCryptData() {
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  return data;
}

}  // namespace

Result<std::string> HashPassword(std::string_view password, int cost) {
  if (password.size() > kMaxPasswordBytes) return Fail("bcrypt: password length exceeds 72 bytes");
  if (password.find('\0') != std::string_view::npos) return Fail("bcrypt: password contains a NUL byte");
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // No entropy given: libxcrypt draws the salt from the operating system.
  if (crypt_gensalt_rn("$2a$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting) == nullptr) {
    return Fail("bcrypt: cannot make a salt");
  }
  const std::string phrase(password);
  auto data = NewCryptData();
  const char* out = crypt_rn(phrase.c_str(), setting, data.get(), sizeof(crypt_data));
  // A failure shows as null or as text starting with '*', which no bcrypt hash does.
  if (out == nullptr || out[0] == '*') return Fail("bcrypt: hashing failed");
  // out points into data, so it must be copied before the wipe.
  std::string hash(out);
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  return hash;
}

bool CheckPassword(std::string_view password, std::string_view hash) {
  if (!IsBcryptHash(hash) || hash.find('\0') != std::string_view::npos) return false;
  if (password.find('\0') != std::string_view::npos) return false;
  const std::string phrase(password);
  const std::string setting(hash);
  auto data = NewCryptData();
  const char* out = crypt_rn(phrase.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
  bool ok = false;
  if (out != nullptr && out[0] != '*') {
    // Equal lengths keep the comparison inside both strings.
    const std::size_t n = std::strlen(out);
    ok = n == setting.size() && CRYPTO_memcmp(out, setting.data(), n) == 0;
  }
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  return ok;
}

}  // namespace pos::util
