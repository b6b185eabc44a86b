#include "internal/middleware/auth_middleware.hpp"

#include <algorithm>

#include "internal/contract/response.hpp"
#include "internal/logger/logger.hpp"
#include "internal/util/response.hpp"
#include "internal/util/uuid.hpp"

namespace pos::middleware {

namespace ac = appcontext;

// The scheme is compared with case: "Bearer abc" gives "abc", while "bearer abc" and "Bearer a b"
// give "". "Bearer " also gives "", which RequireAuth treats as a missing token.
std::string extractTokenFromHeader(std::string_view h) {
  if (h.empty()) return {};
  auto blank = h.find(' ');
  if (blank == std::string_view::npos) return {};
  if (h.substr(0, blank) != "Bearer") return {};
  auto rest = h.substr(blank + 1);
  if (rest.find(' ') != std::string_view::npos) return {};
  return std::string(rest);
}

namespace {

void sendErrorResponse(router::Context& c, int status, std::string message) {
  contract::ErrorResponse body{"auth_error", std::move(message), contract::Json{{"entity", "auth_handler"}}, status};
  util::WriteJSON(c, status, body.ToJson());
  c.Abort();
}

}  // namespace

router::HandlerFunc AuthMiddleware::RequireAuth() const {
  auto svc = authService;
  return [svc](router::Context& c) {
    const std::string token = extractTokenFromHeader(c.Header("Authorization"));
    if (token.empty()) {
      logger::FromContext(c.Ctx()).Error("AuthMiddleware::RequireAuth -> Missing authorization token");
      sendErrorResponse(c, 401, "Authorization token is required");
      return;
    }
    auto user = svc->ValidateToken(token);
    if (!user && user.error().is(ErrorKind::Unavailable)) {
      logger::FromContext(c.Ctx()).WithError(user.error()).Error("AuthMiddleware::RequireAuth -> Token check unavailable");
      util::WriteJSON(c, 503, contract::ServiceUnavailable().ToJson());
      c.Abort();
      return;
    }
    if (!user) {
      logger::FromContext(c.Ctx()).WithError(user.error()).Error("AuthMiddleware::RequireAuth -> Invalid token");
      sendErrorResponse(c, 401, "Invalid or expired token");
      return;
    }
    c.Set(ac::kUserRole, user->Role);
    c.Set(ac::kOrganizationID, util::ToString(user->OrganizationID));
    c.Set(ac::kUserID, util::ToString(user->ID));
    // A superadmin keeps the outlet its x_owner_id header named.
    if (user->Role != "superadmin") c.Set(ac::kOutletID, user->OutletID ? util::ToString(*user->OutletID) : "");
    logger::FromContext(c.Ctx()).Info("AuthMiddleware::RequireAuth -> User authenticated: " + user->Email);
    c.Next();
  };
}

router::HandlerFunc AuthMiddleware::RequireRole(std::vector<std::string> roles) const {
  return [roles = std::move(roles)](router::Context& c) {
    const auto info = ac::FromGinContext(c.Ctx());
    // Roles must match exactly, and an empty list refuses everyone.
    if (std::find(roles.begin(), roles.end(), info.UserRole) == roles.end()) {
      sendErrorResponse(c, 403, "Insufficient permissions");
      return;
    }
    c.Next();
  };
}

std::shared_ptr<AuthMiddleware> NewAuthMiddleware(std::shared_ptr<const service::AuthService> auth_service) {
  return std::make_shared<AuthMiddleware>(std::move(auth_service));
}

}  // namespace pos::middleware
