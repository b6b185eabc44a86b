#pragma once
// Bearer-token check and role guards of the protected routes.
#include <memory>
#include <string>
#include <vector>

#include "internal/router/http_context.hpp"
#include "internal/service/auth_service.hpp"

namespace pos::middleware {

// "Bearer <token>" split at single blanks into exactly two parts; "" otherwise.
std::string extractTokenFromHeader(std::string_view authorization);

class AuthMiddleware {
 public:
  explicit AuthMiddleware(std::shared_ptr<const service::AuthService> auth_service)
      : authService(std::move(auth_service)) {}

  router::HandlerFunc RequireAuth() const;
  router::HandlerFunc RequireRole(std::vector<std::string> roles) const;
  router::HandlerFunc RequireAdminOrManager() const { return RequireRole({"superadmin", "admin", "manager"}); }
  router::HandlerFunc RequireSuperAdmin() const { return RequireRole({"superadmin"}); }

 private:
  std::shared_ptr<const service::AuthService> authService;
};

std::shared_ptr<AuthMiddleware> NewAuthMiddleware(std::shared_ptr<const service::AuthService> auth_service);

}  // namespace pos::middleware
