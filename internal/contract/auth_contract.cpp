#include "internal/contract/auth_contract.hpp"

namespace pos::contract {

Result<LoginRequest> LoginRequest::FromJson(const Json& b) {
  if (auto st = body::RequireObject(b); !st) return Fail(st.error());
  LoginRequest r;
  auto email = body::String(b, "email");
  if (!email) return Fail(email.error());
  auto password = body::String(b, "password");
  if (!password) return Fail(password.error());
  r.Email = email->value_or("");
  r.Password = password->value_or("");
  return r;
}

Json LoginResponse::ToJson() const {
  return Json{{"token", Token}, {"expires_at", FormatRFC3339Local(ExpiresAt)}, {"user", User.ToJson()}};
}

}  // namespace pos::contract
