#pragma once
// Compact JSON Web Tokens signed with HMAC (HS256, HS384, HS512). Nothing else
// is issued or accepted: "none" and every asymmetric algorithm are refused.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "internal/util/error.hpp"
#include "internal/util/time.hpp"

namespace pos::util::jwt {

using Json = nlohmann::ordered_json;

// base64url without trailing '=' signs.
std::string Base64UrlEncode(std::string_view bytes);
// Strict: '=' padding and characters outside the url alphabet are refused.
Result<std::string> Base64UrlDecode(std::string_view text);

// header and payload are serialized as given (member order kept); the header's
// "alg" picks the HMAC. An empty secret is refused ("key is invalid").
Result<std::string> Sign(const Json& header, const Json& payload, std::string_view secret);

// Checks the form, the algorithm, the signature under secret and the time
// claims: now must lie before "exp" and not before "nbf" when present, with no
// tolerance ("iat", "iss", "sub" and "aud" are not checked). The payload on
// success; the failure reads like "token has invalid claims: token is expired".
Result<Json> Verify(std::string_view token, std::string_view secret, Time now);

}  // namespace pos::util::jwt
