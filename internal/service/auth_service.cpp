#include "internal/service/auth_service.hpp"

#include "internal/mappers/user_mapper.hpp"
#include "internal/util/jwt.hpp"
#include "internal/util/password.hpp"
#include "internal/util/uuid.hpp"

namespace pos::service {
namespace {

using Json = util::jwt::Json;

// A cost-10 bcrypt hash that no password is known to match: an unknown e-mail
// costs the same check as a wrong password, so timings tell no accounts apart.
constexpr std::string_view kDummyPasswordHash = "$2a$10$BsdYJj.xx8JxKemMStvBZems5jsmnxhHS71pQ67DOmWJalHRdZVCe";

// A failed user lookup. Only a missing (or deleted) user refuses: any other
// failure says nothing about the account, so it is an outage.
Error LookupFailure(const Error& err) {
  if (err.is(ErrorKind::NotFound)) return err;
  return Error(err.message(), ErrorKind::Unavailable);
}

// Rounds down to whole seconds, also for times before the epoch: 10.9 s gives 10 and -0.5 s gives
// -1.
std::int64_t UnixSeconds(Time t) { return std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count(); }

}  // namespace

std::shared_ptr<AuthServiceImpl> NewAuthService(std::shared_ptr<const processor::UserProcessor> user_processor,
                                                std::string jwt_secret, std::chrono::nanoseconds token_ttl) {
  // No clock is passed, so the constructor's default, Now, is used.
  return std::make_shared<AuthServiceImpl>(std::move(user_processor), std::move(jwt_secret), token_ttl);
}

Result<AuthServiceImpl::IssuedToken> AuthServiceImpl::generateToken(const contract::UserResponse& user) const {
  // The clock is read once so that all three times agree. With now at 1000.7 s and a lifetime of
  // 24 hours, iat and nbf are 1000 and exp is 87400, while expires_at keeps 87400.7.
  const Time now = clock_();
  const Time expires = now + tokenTTL;
  const std::string id = util::ToString(user.ID);
  Json claims;
  claims["user_id"] = id;
  claims["email"] = user.Email;
  claims["role"] = user.Role;
  claims["organization_id"] = util::ToString(user.OrganizationID);
  claims["iss"] = kTokenIssuer;
  claims["sub"] = id;
  claims["exp"] = UnixSeconds(expires);
  claims["nbf"] = UnixSeconds(now);
  claims["iat"] = UnixSeconds(now);
  const Json header = Json{{"alg", "HS256"}, {"typ", "JWT"}};
  auto token = util::jwt::Sign(header, claims, jwtSecret);
  if (!token) return Fail(token.error());
  return IssuedToken{std::move(*token), expires};
}

Result<util::UUID> AuthServiceImpl::parseToken(std::string_view token) const {
  // Verification comes before any claim is read. It uses the same clock as generateToken, so a
  // clock injected through the constructor governs both issue and expiry.
  auto claims = util::jwt::Verify(token, jwtSecret, clock_());
  if (!claims) return Fail(claims.error());
  // Only the user id is used: role, organization and outlet come from the row.
  auto it = claims->find("user_id");
  // A JSON null counts as a missing claim. The nil id is returned as a success, and in reload the
  // user lookup then decides the outcome.
  if (it == claims->end() || it->is_null()) return util::NilUUID();
  // The type must be checked before get_ref, which requires the value to be a string. A wrong type
  // and an unparsable id give the same message.
  if (!it->is_string()) return Fail("token is malformed: could not JSON decode claim");
  auto id = util::ParseUUIDStrict(it->get_ref<const std::string&>());
  if (!id) return Fail("token is malformed: could not JSON decode claim");
  return *id;
}

Result<contract::UserResponse> AuthServiceImpl::reload(const appcontext::Context& ctx, std::string_view token) const {
  auto user_id = parseToken(token);
  if (!user_id) return Fail(user_id.error().Wrap("invalid token"));
  auto user = userProcessor->GetUserByID(ctx, *user_id);
  // The processor's own "user not found: ..." is the reason, prefixed once more.
  if (!user) return Fail(LookupFailure(user.error().Wrap("user not found")));
  if (!user->IsActive) return Fail("user account is deactivated");
  return mappers::UserModelResponseToResponse(*user);
}

Result<contract::LoginResponse> AuthServiceImpl::issue(const contract::UserResponse& user) const {
  auto issued = generateToken(user);
  if (!issued) return Fail(issued.error().Wrap("failed to generate token"));
  // Only the token string is moved out of issued, so expires_at is still valid to read.
  return contract::LoginResponse{.Token = std::move(issued->token), .ExpiresAt = issued->expires_at, .User = user};
}

Result<contract::LoginResponse> AuthServiceImpl::Login(const appcontext::Context& ctx,
                                                       const contract::LoginRequest& req) const {
  // The e-mail is matched exactly as sent; an unknown e-mail and a wrong
  // password read the same. A lookup that could not be made refuses nothing.
  auto entity = userProcessor->GetUserEntityByEmail(ctx, req.Email);
  if (!entity && !entity.error().is(ErrorKind::NotFound)) return Fail(LookupFailure(entity.error()));
  if (!entity) {
    (void)util::CheckPassword(req.Password, kDummyPasswordHash);
    return Fail("invalid credentials");
  }
  if (!util::CheckPassword(req.Password, entity->PasswordHash)) return Fail("invalid credentials");
  if (!entity->IsActive) return Fail("user account is deactivated");
  return issue(mappers::UserModelResponseToResponse(mappers::UserEntityToResponse(*entity)));
}

Result<contract::UserResponse> AuthServiceImpl::ValidateToken(std::string_view token) const {
  // A context of its own: the reload does not share the request's unit of work.
  return reload(appcontext::Context{}, token);
}

Result<contract::LoginResponse> AuthServiceImpl::RefreshToken(const appcontext::Context& ctx,
                                                              std::string_view token) const {
  // The presented token must still verify, so an expired one cannot be renewed. The new claims
  // come from the reloaded user, which brings a changed role or e-mail into the new token.
  auto user = reload(ctx, token);
  if (!user) return Fail(user.error());
  return issue(*user);
}

Status AuthServiceImpl::Logout(const appcontext::Context& /*ctx*/, std::string_view token) const {
  // The user is not looked up, so a deactivated account with a valid token still gets Ok.
  if (auto id = parseToken(token); !id) return Fail(id.error().Wrap("invalid token"));
  return Ok();
}

}  // namespace pos::service
