/*
 * Serves sign-in, sign-out, token refresh and the two token lookups by passing credentials or a
 * bearer token to the auth service. Login reads a JSON body and checks it step by step, while the
 * other routes start with RequireToken and stop when it returns nothing. Failures are logged and
 * then answered through the small senders at the top, which fix the status and shape of each error
 * body. Login wraps its answer in the common success envelope, whereas refresh, validation and
 * profile write their object bare.
 */
#include "internal/handler/auth_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/contract/response.hpp"
#include "internal/logger/logger.hpp"
#include "internal/middleware/auth_middleware.hpp"
#include "internal/util/response.hpp"
#include "internal/validator/user_validator.hpp"

namespace pos::handler {
namespace {

// The status is given twice, once for the HTTP line and once inside the body, and the two must
// stay equal.
void sendErrorResponse(router::Context& c, std::string message) {
  util::WriteJSON(c, 401, contract::ErrorResponse{"error", std::move(message), contract::Json::object(), 401}.ToJson());
}

// A failed token check or sign-in: 401 with its text, or 503 when the database
// could not be asked (its text stays in the log).
void sendAuthFailure(router::Context& c, const Error& err) {
  // Separates an outage from bad credentials: a client that gets 401 would drop a token that may
  // still be good, while 503 tells it to try again.
  if (err.is(ErrorKind::Unavailable)) {
    util::WriteJSON(c, 503, contract::ServiceUnavailable().ToJson());
    return;
  }
  sendErrorResponse(c, err.message());
}

// The code travels in the details next to a fixed entity name, so clients can tell the cases apart
// without reading the message.
void sendValidationErrorResponse(router::Context& c, std::string message, std::string_view code) {
  const contract::Json details{{"entity", "auth_handler"}, {"error_code", code}};
  util::WriteJSON(c, 400, contract::ErrorResponse{"validation_error", std::move(message), details, 400}.ToJson());
}

// The bearer token, or "" after answering 401 "Token is required".
std::string RequireToken(router::Context& c, std::string_view op) {
  // A token that comes back empty is treated as missing, whatever the Authorization header held.
  std::string token = middleware::extractTokenFromHeader(c.Header("Authorization"));
  if (token.empty()) {
    logger::FromContext(c.Ctx()).Error(std::string(op) + " -> token is required");
    sendErrorResponse(c, "Token is required");
  }
  // An empty return means the response is already written, so callers must return without writing
  // another.
  return token;
}

}  // namespace

std::shared_ptr<AuthHandler> NewAuthHandler(std::shared_ptr<const service::AuthService> service) {
  return std::make_shared<AuthHandler>(std::move(service));
}

void AuthHandler::Login(router::Context& c) const {
  static constexpr std::string_view kOp = "AuthHandler::Login";
  auto body = c.BodyJSON();
  // Folds two failures into one result: unreadable JSON keeps the body's error, and readable JSON
  // of the wrong form gives the one from FromJson. The single check below covers both.
  auto req =
      body ? contract::LoginRequest::FromJson(*body) : Result<contract::LoginRequest>(std::unexpected(body.error()));
  const auto log = logger::FromContext(c.Ctx());
  if (!req) {
    // The precise cause goes to the log only; the client gets a fixed text.
    log.WithError(req.error()).Error("AuthHandler::Login -> request binding failed");
    sendValidationErrorResponse(c, "Invalid request body", constants::kCodeMissingValue);
    return;
  }
  // Trimming only decides emptiness; the service gets the texts as sent.
  if (validator::IsBlank(req->Email)) {
    // Email is checked before the password, so a request with both blank is told about the email
    // only.
    log.Error("AuthHandler::Login -> email is required");
    sendValidationErrorResponse(c, "Email is required", constants::kCodeMissingValue);
    return;
  }
  if (validator::IsBlank(req->Password)) {
    log.Error("AuthHandler::Login -> password is required");
    sendValidationErrorResponse(c, "Password is required", constants::kCodeMissingValue);
    return;
  }
  // Reached only with both fields non-blank. Whether they match an account is for the service to
  // decide.
  auto res = authService_->Login(c.Ctx(), *req);
  if (!res) {
    log.WithError(res.error()).Error("AuthHandler::Login -> Failed to login");
    sendAuthFailure(c, res.error());
    return;
  }
  log.Info("AuthHandler::Login -> Successfully logged in user = " + req->Email);
  util::HandleResponse(c, contract::BuildSuccessResponse(res->ToJson()), kOp);
}

void AuthHandler::Logout(router::Context& c) const {
  const std::string token = RequireToken(c, "AuthHandler::Logout");
  if (token.empty()) return;
  const auto log = logger::FromContext(c.Ctx());
  // The status carries no value, so success is answered with a fixed message.
  if (auto st = authService_->Logout(c.Ctx(), token); !st) {
    log.WithError(st.error()).Error("AuthHandler::Logout -> Failed to logout");
    sendErrorResponse(c, st.error().message());
    return;
  }
  log.Info("AuthHandler::Logout -> Successfully logged out");
  util::WriteJSON(c, 200, contract::SuccessResponse{"Successfully logged out", {}}.ToJson());
}

void AuthHandler::RefreshToken(router::Context& c) const {
  const std::string token = RequireToken(c, "AuthHandler::RefreshToken");
  if (token.empty()) return;
  const auto log = logger::FromContext(c.Ctx());
  auto res = authService_->RefreshToken(c.Ctx(), token);
  if (!res) {
    log.WithError(res.error()).Error("AuthHandler::RefreshToken -> Failed to refresh token");
    sendAuthFailure(c, res.error());
    return;
  }
  log.Info("AuthHandler::RefreshToken -> Successfully refreshed token for user = " + res->User.Email);
  // Written without the envelope that Login uses, so clients must read the fields of this answer
  // at the top level.
  util::WriteJSON(c, 200, res->ToJson());
}

void AuthHandler::ValidateToken(router::Context& c) const {
  const std::string token = RequireToken(c, "AuthHandler::ValidateToken");
  if (token.empty()) return;
  const auto log = logger::FromContext(c.Ctx());
  // The check takes the token alone, without the request context that Logout and RefreshToken pass
  // along.
  auto user = authService_->ValidateToken(token);
  if (!user) {
    log.WithError(user.error()).Error("AuthHandler::ValidateToken -> Failed to validate token");
    sendAuthFailure(c, user.error());
    return;
  }
  log.Info("AuthHandler::ValidateToken -> Successfully validated token for user = " + user->Email);
  util::WriteJSON(c, 200, user->ToJson());
}

void AuthHandler::GetProfile(router::Context& c) const {
  const std::string token = RequireToken(c, "AuthHandler::GetProfile");
  if (token.empty()) return;
  const auto log = logger::FromContext(c.Ctx());
  // Makes the same service call as ValidateToken and answers the same user object; the two routes
  // differ only in their log lines.
  auto user = authService_->ValidateToken(token);
  if (!user) {
    log.WithError(user.error()).Error("AuthHandler::GetProfile -> Failed to get profile");
    sendAuthFailure(c, user.error());
    return;
  }
  log.Info("AuthHandler::GetProfile -> Successfully retrieved profile for user = " + user->Email);
  util::WriteJSON(c, 200, user->ToJson());
}

}  // namespace pos::handler
