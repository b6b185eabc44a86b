/*
 * Decodes the sign-in body through a table of its fields and writes the answer with token, expiry
 * and user.
 */
#include "internal/contract/auth_contract.hpp"

namespace pos::contract {

const router::JsonRecord<LoginRequest>& LoginRequest::JsonFields() {
  // Built on the first call and shared afterwards, hence the const reference.
  static const auto r = router::JsonRecord<LoginRequest>("LoginRequest")
                            .Field("email", &LoginRequest::Email)
                            .Field("password", &LoginRequest::Password);
  return r;
}

Result<LoginRequest> LoginRequest::FromJson(const Json& b) { return router::DecodeJSON<LoginRequest>(b); }

Json LoginResponse::ToJson() const {
  return Json{{"token", Token}, {"expires_at", FormatRFC3339Local(ExpiresAt)}, {"user", User.ToJson()}};
}

}  // namespace pos::contract
