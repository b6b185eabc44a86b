/*
 * Computes the Authorization header of AWS Signature Version 4. A request is flattened into
 * canonical text, its hash goes into the string to sign together with the time and scope, and a
 * key derived from the secret signs that string. The functions keep no state. The date, region and
 * service must be the same in the string to sign, the derived key and the header, which is why
 * Authorization passes one date and one scope to all of them.
 */
#include "internal/client/sigv4.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "internal/util/digest.hpp"
#include "internal/util/strings.hpp"

namespace pos::client::sigv4 {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for the negative values a plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string TrimAll(std::string_view v) {
  std::string out;
  bool blank = false;
  for (char c : v) {
    if (c == ' ' || c == '\t') {
      // A blank is only remembered, and written once another character follows. Leading blanks
      // find out empty and trailing ones are never written, so "  a \t b " becomes "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> Sorted(const Request& r) {
  std::vector<std::pair<std::string, std::string>> h;
  h.reserve(r.headers.size());
  for (const auto& [k, v] : r.headers) h.emplace_back(Lower(k), TrimAll(v));
  // Stable, so headers with equal names keep their given order. CanonicalHeaders and SignedHeaders
  // both use this order and must agree.
  std::stable_sort(h.begin(), h.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return h;
}

std::string Mac(std::string_view key, std::string_view data) {
  // HMAC-SHA256 cannot fail for in-memory keys and data.
  return util::Hmac(EVP_sha256(), key, data).value_or(std::string());
}

}  // namespace

// Takes raw text: a "%" is escaped too, so encoding twice turns "%20" into "%2520". Going through
// unsigned char keeps both hex indexes within 0 to 15; a space, 0x20, gives "%20".
std::string UriEncode(std::string_view raw, bool encode_slash) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size() * 3);
  for (unsigned char c : raw) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || (c == '/' && !encode_slash)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0f]);
  }
  return out;
}

// Dropping the fraction first keeps the text at the fixed offsets that the cuts below rely on.
std::string AmzDate(Time t) {
  const std::string rfc = FormatRFC3339(std::chrono::floor<std::chrono::seconds>(t));  // 2013-05-24T00:00:00Z
  return util::Cat({rfc.substr(0, 4), rfc.substr(5, 2), rfc.substr(8, 2), "T", rfc.substr(11, 2), rfc.substr(14, 2),
                    rfc.substr(17, 2), "Z"});
}

std::string DateStamp(Time t) { return AmzDate(t).substr(0, 8); }

std::string CanonicalHeaders(const Request& r) {
  std::string out;
  for (const auto& [k, v] : Sorted(r)) out += util::Cat({k, ":", v, "\n"});
  return out;
}

std::string SignedHeaders(const Request& r) {
  std::string out;
  for (const auto& [k, v] : Sorted(r)) {
    if (!out.empty()) out += ';';
    out += k;
  }
  return out;
}

std::string CanonicalRequest(const Request& r) {
  // CanonicalHeaders already ends its last line, so the "\n" after it makes the blank line the
  // format requires before the signed names.
  return util::Cat({r.method, "\n", r.path.empty() ? "/" : r.path, "\n", r.query, "\n", CanonicalHeaders(r), "\n",
                    SignedHeaders(r), "\n", r.payload_hash});
}

std::string StringToSign(const Request& r, std::string_view amz_date, const Scope& scope) {
  return util::Cat({kAlgorithm, "\n", amz_date, "\n", amz_date.substr(0, 8), "/", scope.region, "/", scope.service,
                    "/aws4_request\n", util::HexLower(util::Sha256(CanonicalRequest(r)))});
}

std::string Signature(const Credentials& creds, std::string_view date_stamp, const Scope& scope,
                      std::string_view string_to_sign) {
  // Each step's raw MAC is the key of the next, so the order is fixed; only the final signature is
  // turned into hex.
  const std::string k_date = Mac(util::Cat({"AWS4", creds.secret}), date_stamp);
  const std::string k_region = Mac(k_date, scope.region);
  const std::string k_service = Mac(k_region, scope.service);
  const std::string k_signing = Mac(k_service, "aws4_request");
  return util::HexLower(Mac(k_signing, string_to_sign));
}

std::string Authorization(const Request& r, const Credentials& creds, const Scope& scope, std::string_view amz_date) {
  // The amz_date must equal the x-amz-date header in r. "20130524T000000Z" gives the date
  // "20130524".
  const std::string_view date = amz_date.substr(0, 8);
  return util::Cat({kAlgorithm, " Credential=", creds.access_key_id, "/", date, "/", scope.region, "/", scope.service,
                    "/aws4_request, SignedHeaders=", SignedHeaders(r),
                    ", Signature=", Signature(creds, date, scope, StringToSign(r, amz_date, scope))});
}

}  // namespace pos::client::sigv4
