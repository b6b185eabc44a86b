#pragma once
// AWS Signature Version 4 for requests to an S3-compatible store. The request
// path is signed exactly as it is sent: callers build it with UriEncodePath, so
// the signed canonical URI and the wire path can never differ.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/util/time.hpp"

namespace pos::client::sigv4 {

inline constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";
inline constexpr std::string_view kEmptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct Credentials {
  std::string access_key_id;
  std::string secret;
};

struct Scope {
  std::string region;   // "us-east-1"
  std::string service;  // "s3"
};

struct Request {
  std::string method;
  std::string path;   // already encoded, as sent ("/bucket/public/a%20b.png")
  std::string query;  // canonical query string, "" for none
  std::vector<std::pair<std::string, std::string>> headers;  // every signed header, Host included
  std::string payload_hash;  // hex SHA-256 of the body (the x-amz-content-sha256 value)
};

// Every byte but A-Z a-z 0-9 - . _ ~ (and "/" unless encode_slash) as %XX, upper-case hex.
std::string UriEncode(std::string_view raw, bool encode_slash);
inline std::string UriEncodePath(std::string_view raw) { return UriEncode(raw, false); }

// "20130524T000000Z" and "20130524".
std::string AmzDate(Time t);
std::string DateStamp(Time t);

// Lower-case names, sorted; values trimmed with inner runs of blanks squeezed.
std::string CanonicalHeaders(const Request& r);
std::string SignedHeaders(const Request& r);
std::string CanonicalRequest(const Request& r);
std::string StringToSign(const Request& r, std::string_view amz_date, const Scope& scope);
// Hex signature of the string to sign.
std::string Signature(const Credentials& creds, std::string_view date_stamp, const Scope& scope,
                      std::string_view string_to_sign);
// The Authorization header value for r at amz_date.
std::string Authorization(const Request& r, const Credentials& creds, const Scope& scope, std::string_view amz_date);

}  // namespace pos::client::sigv4
