#pragma once
// HTTP bodies of sign-in.
#include <string>

#include "internal/contract/user_contract.hpp"

namespace pos::contract {

struct LoginRequest {
  std::string Email;
  std::string Password;

  static const router::JsonRecord<LoginRequest>& JsonFields();
  static Result<LoginRequest> FromJson(const Json& body);
};

struct LoginResponse {
  std::string Token;
  Time ExpiresAt{};  // full precision; written in the server's local zone
  UserResponse User;

  Json ToJson() const;
};

}  // namespace pos::contract
