#pragma once
// The public sign-in routes under /auth.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/auth_service.hpp"

namespace pos::handler {

class AuthHandler {
 public:
  explicit AuthHandler(std::shared_ptr<const service::AuthService> service) : authService_(std::move(service)) {}

  void Login(router::Context& c) const;          // POST /auth/login
  void Logout(router::Context& c) const;         // POST /auth/logout
  void RefreshToken(router::Context& c) const;   // POST /auth/refresh
  void ValidateToken(router::Context& c) const;  // GET /auth/validate
  void GetProfile(router::Context& c) const;     // GET /auth/profile

 private:
  std::shared_ptr<const service::AuthService> authService_;
};

std::shared_ptr<AuthHandler> NewAuthHandler(std::shared_ptr<const service::AuthService> service);

}  // namespace pos::handler
