/*
 * Issues and checks compact tokens: header and payload as base64url JSON plus an HMAC over both,
 * joined by dots. Sign builds the first two parts, lets Mac compute the HMAC over exactly that
 * text, and appends it. Verify goes the other way: it splits the token, decodes the parts,
 * recomputes the HMAC over the text as received, and looks at the time claims only once the
 * signature matches. Mac keeps its keyed contexts per thread, so threads share just the constant
 * tables and the fetched algorithm.
 */
#include "internal/util/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "internal/util/strings.hpp"

namespace pos::util::jwt {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Every token check decodes three segments: one table lookup per character.
constexpr std::array<signed char, 256> kSextets = [] {
  // Bytes outside the alphabet keep -1, among them '=', '+' and '/', and Base64UrlDecode takes
  // that as an error. The loop stops at 64, so the NUL that ends kAlphabet gets no value.
  std::array<signed char, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return t;
}();

// base64url of {"alg":"HS256","typ":"JWT"}, the header of every token issued here.
constexpr std::string_view kIssuedHeader = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9";

// The cast is needed where char is signed: a byte of 0x80 or above would otherwise become a
// negative index.
int Sextet(char c) { return kSextets[static_cast<unsigned char>(c)]; }

// OpenSSL digest names of the accepted algorithms; nullptr for any other.
const char* Digest(std::string_view alg) {
  // The match is exact and case-sensitive: "hs256" ends at nullptr just as "none" does, and both
  // callers turn that into a refusal.
  if (alg == "HS256") return "SHA256";
  if (alg == "HS384") return "SHA384";
  if (alg == "HS512") return "SHA512";
  return nullptr;
}

// The one-shot HMAC() of OpenSSL 3 fetches the MAC and the digest by name on
// every call, behind process-wide locks that every token check contends on.
// Here the MAC is fetched once, and each thread keeps a keyed context per
// digest and secret, reset (not re-keyed) for every token: no lock, no fetch.
EVP_MAC* HmacAlgorithm() {
  // A failed fetch is kept as well: the static then stays nullptr, and Get refuses every new
  // context.
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return mac;
}

// Keyed contexts in order of insertion, oldest first. Nothing here locks, so an instance must stay
// within one thread. Each entry owns its context and its own copy of the secret, and both go
// through Drop.
class KeyedMacs {
 public:
  KeyedMacs() = default;
  // A copy would hold the same context pointers and free them a second time.
  KeyedMacs(const KeyedMacs&) = delete;
  KeyedMacs& operator=(const KeyedMacs&) = delete;
  ~KeyedMacs() {
    while (!entries_.empty()) Drop();
  }

  // A context keyed with secret for the digest, ready for its first update.
  EVP_MAC_CTX* Get(const char* digest, std::string_view secret) {
    for (auto& e : entries_) {
      if (std::string_view(e.digest) == digest && e.secret == secret) {
        // A null key restarts the context under the key it already has. That also discards data
        // left from an earlier token whose update or final call failed halfway.
        return EVP_MAC_init(e.ctx, nullptr, 0, nullptr) == 1 ? e.ctx : nullptr;
      }
    }
    if (HmacAlgorithm() == nullptr) return nullptr;
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(HmacAlgorithm());
    if (ctx == nullptr) return nullptr;
    // Length 0 makes OpenSSL measure the name itself. The cast only satisfies the C signature; the
    // name is read here, not written.
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0),
                                 OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(ctx, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), params) != 1) {
      EVP_MAC_CTX_free(ctx);
      return nullptr;
    }
    // A process signs with one secret; a few more are kept for tests and rotations.
    if (entries_.size() == kMaxEntries) Drop();
    // Stored only after the keying worked, so a failure leaves the cache as it was. The digest
    // name is kept as a pointer and must outlive the entry, which the string literals passed in
    // do.
    entries_.push_back(Entry{digest, std::string(secret), ctx});
    return ctx;
  }

 private:
  static constexpr std::size_t kMaxEntries = 8;
  struct Entry {
    const char* digest;
    std::string secret;
    EVP_MAC_CTX* ctx;
  };
  void Drop() {
    // The oldest entry goes, however recently it was used. Wiping and freeing must come before the
    // erase, since afterwards e no longer names this entry.
    Entry& e = entries_.front();
    OPENSSL_cleanse(e.secret.data(), e.secret.size());
    EVP_MAC_CTX_free(e.ctx);
    entries_.erase(entries_.begin());
  }
  std::vector<Entry> entries_;
};

// Returns the raw MAC bytes, not text: 32 for SHA256, 48 for SHA384, 64 for SHA512.
Result<std::string> Mac(const char* digest, std::string_view secret, std::string_view data) {
  // A MAC under an empty key would prove nothing, so this is settled before OpenSSL is asked.
  if (secret.empty()) return Fail("key is invalid");
  thread_local KeyedMacs macs;
  EVP_MAC_CTX* ctx = macs.Get(digest, secret);
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  std::size_t len = 0;
  if (ctx == nullptr || EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1 ||
      EVP_MAC_final(ctx, out.data(), &len, out.size()) != 1) {
    return Fail("hmac computation failed");
  }
  // The length is passed along because the MAC may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(out.data()), len);
}

std::unexpected<Error> Malformed(std::string_view why) { return Fail(Cat({"token is malformed: ", why})); }

// A NumericDate claim in whole seconds (fractions cut); nullopt when absent.
Result<std::optional<std::int64_t>> Seconds(const Json& payload, std::string_view key) {
  auto it = payload.find(key);
  // An explicit null counts as absent, so {"exp":null} sets no expiry.
  if (it == payload.end() || it->is_null()) return std::optional<std::int64_t>();
  if (!it->is_number()) return Malformed("could not JSON decode claim");
  if (it->is_number_integer()) {
    // The parser stores non-negative integers as unsigned. One above INT64_MAX would turn negative
    // in the conversion below.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return Malformed("could not JSON decode claim");
    }
    return std::optional<std::int64_t>(it->get<std::int64_t>());
  }
  const double v = it->get<double>();
  // The bounds lie just inside the int64 range of about ±9.22e18, so the cast that follows is
  // defined.
  if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18) return Malformed("could not JSON decode claim");
  // Rounds down on both sides of zero: 1.9 becomes 1 and -1.5 becomes -2.
  return std::optional<std::int64_t>(static_cast<std::int64_t>(std::floor(v)));
}

}  // namespace

std::string Base64UrlEncode(std::string_view bytes) {
  std::string out;
  // Room for four characters per started group of three bytes. Without padding this is an upper
  // bound: 4 bytes reserve 8 and write 6.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form one 24-bit number, cut into four 6-bit indexes from the top: "Man" is
    // 0x4D616E, giving 19, 22, 5, 46 and so "TWFu".
    const std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[n >> 18 & 63]);
    out.push_back(kAlphabet[n >> 12 & 63]);
    out.push_back(kAlphabet[n >> 6 & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left over gives two characters and two bytes give three, with the missing low bits
  // zero: "M" becomes "TQ", "Ma" becomes "TWE".
  if (rest == 1) {
    const std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    out.push_back(kAlphabet[n >> 18 & 63]);
    out.push_back(kAlphabet[n >> 12 & 63]);
  } else if (rest == 2) {
    const std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[n >> 18 & 63]);
    out.push_back(kAlphabet[n >> 12 & 63]);
    out.push_back(kAlphabet[n >> 6 & 63]);
  }
  return out;
}

Result<std::string> Base64UrlDecode(std::string_view text) {
  // One character beyond a multiple of four carries 6 bits, too few for a byte. Two or three extra
  // characters give one or two bytes.
  if (text.size() % 4 == 1) return Fail("illegal base64 data at input byte " + std::to_string(text.size() - 1));
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int v = Sextet(text[i]);
    if (v < 0) return Fail("illegal base64 data at input byte " + std::to_string(i));
    // Old bits may run off the top of acc without harm: bits goes 6, 12, 10, 8 over four
    // characters, so at most the low 12 are still needed.
    acc = acc << 6 | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(acc >> bits & 0xFF));
    }
  }
  return out;
}

Result<std::string> Sign(const Json& header, const Json& payload, std::string_view secret) {
  auto alg = header.find("alg");
  const char* md = alg != header.end() && alg->is_string() ? Digest(alg->get_ref<const std::string&>()) : nullptr;
  if (md == nullptr) return Fail("signing method (alg) is unavailable");
  // Each part is serialized once and the same text is both signed and sent, so the receiver's HMAC
  // covers identical bytes.
  std::string signing_input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(payload.dump());
  auto mac = Mac(md, secret, signing_input);
  if (!mac) return Fail(mac.error());
  signing_input += '.';
  signing_input += Base64UrlEncode(*mac);
  return signing_input;
}

Result<Json> Verify(std::string_view token, std::string_view secret, Time now) {
  const auto dot1 = token.find('.');
  // A missing first dot is passed on as npos, because npos + 1 would wrap to 0 and start the
  // search over.
  const auto dot2 = dot1 == std::string_view::npos ? dot1 : token.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos) {
    return Malformed("token contains an invalid number of segments");
  }
  const std::string_view signing_input = token.substr(0, dot2);

  // The header this service issues is read without decoding it.
  const std::string_view header_text = token.substr(0, dot1);
  // Stays null for the issued header; the algorithm lookup further down is skipped under the same
  // condition.
  Json header;
  if (header_text != kIssuedHeader) {
    auto header_bytes = Base64UrlDecode(header_text);
    if (!header_bytes) return Malformed("could not base64 decode header");
    // With exceptions off, bad JSON comes back as a discarded value instead of a throw.
    header = Json::parse(*header_bytes, nullptr, false);
    if (header.is_discarded() || !header.is_object()) return Malformed("could not JSON decode header");
  }

  auto payload_bytes = Base64UrlDecode(token.substr(dot1 + 1, dot2 - dot1 - 1));
  if (!payload_bytes) return Malformed("could not base64 decode claim");
  Json payload = Json::parse(*payload_bytes, nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) return Malformed("could not JSON decode claim");

  auto signature = Base64UrlDecode(token.substr(dot2 + 1));
  if (!signature) return Malformed("could not base64 decode signature");

  // The key is only ever an HMAC secret, whatever the token claims to be.
  const char* md = "SHA256";
  if (header_text != kIssuedHeader) {
    auto alg = header.find("alg");
    if (alg == header.end() || !alg->is_string())
      return Fail("token is unverifiable: signing method (alg) is unavailable");
    const std::string& name = alg->get_ref<const std::string&>();
    md = Digest(name);
    if (md == nullptr) return Fail("unexpected signing method: " + name);
  }

  auto expected = Mac(md, secret, signing_input);
  if (!expected) return Fail(Cat({"token is unverifiable: ", expected.error().message()}));
  // The sizes are compared first because CRYPTO_memcmp reads expected->size() bytes from both. Its
  // running time does not depend on where the bytes differ.
  if (signature->size() != expected->size() ||
      CRYPTO_memcmp(signature->data(), expected->data(), expected->size()) != 0) {
    return Fail("token signature is invalid: signature is invalid");
  }

  auto exp = Seconds(payload, "exp");
  if (!exp) return Fail(exp.error());
  auto nbf = Seconds(payload, "nbf");
  if (!nbf) return Fail(nbf.error());
  // Both claims are whole seconds, so comparing floor(now) decides exactly:
  // now < exp  <=>  floor(now) < exp, and now < nbf  <=>  floor(now) < nbf.
  const auto now_s = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  // With exp 1000, a now of 999.9 s passes and 1000.0 is refused; with nbf 1000, 999.9 is refused
  // and 1000.0 passes.
  if (*exp && now_s >= **exp) return Fail("token has invalid claims: token is expired");
  if (*nbf && now_s < **nbf) return Fail("token has invalid claims: token is not valid yet");
  return payload;
}

}  // namespace pos::util::jwt
