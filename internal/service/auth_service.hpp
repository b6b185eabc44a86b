#pragma once
// Sign-in and bearer tokens, as the middleware and the auth handler reach them.
#include <string_view>

#include "internal/appcontext/context.hpp"
#include "internal/contract/user_contract.hpp"
#include "internal/util/error.hpp"

namespace pos::service {

class AuthService {
 public:
  virtual ~AuthService() = default;
  // Checks the token and reloads its user; refuses inactive or missing users.
  virtual Result<contract::UserResponse> ValidateToken(std::string_view token) const = 0;
};

}  // namespace pos::service
