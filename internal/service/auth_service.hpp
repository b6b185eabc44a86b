#pragma once
// Sign-in and bearer tokens: stateless HS256 tokens whose every check reloads
// the user, so deactivation, deletion and role changes take effect at once.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "internal/appcontext/context.hpp"
#include "internal/contract/auth_contract.hpp"
#include "internal/contract/user_contract.hpp"
#include "internal/processor/user_processor.hpp"
#include "internal/util/error.hpp"

namespace pos::service {

// The middleware needs ValidateToken alone, so a token checker that does not
// sign in (a stand-in in tests) implements just that; the rest then refuse.
class AuthService {
 public:
  virtual ~AuthService() = default;
  // Checks the token and reloads its user; refuses inactive or missing users.
  // A reload that fails otherwise (the database cannot be asked) fails with
  // ErrorKind::Unavailable: it refuses nothing.
  virtual Result<contract::UserResponse> ValidateToken(std::string_view token) const = 0;
  // Refuses unknown e-mails and wrong passwords alike; a user lookup that fails
  // otherwise fails with ErrorKind::Unavailable, as ValidateToken does.
  virtual Result<contract::LoginResponse> Login(const appcontext::Context& /*ctx*/,
                                                const contract::LoginRequest& /*req*/) const {
    return Fail("sign-in is not available");
  }
  virtual Result<contract::LoginResponse> RefreshToken(const appcontext::Context& /*ctx*/,
                                                       std::string_view /*token*/) const {
    return Fail("token refresh is not available");
  }
  // Only checks the token: nothing is revoked or recorded.
  virtual Status Logout(const appcontext::Context& /*ctx*/, std::string_view /*token*/) const {
    return Fail("logout is not available");
  }
};

inline constexpr std::chrono::hours kTokenTTL{24};
inline constexpr std::string_view kTokenIssuer = "durmot-pos";

using Clock = std::function<Time()>;

class AuthServiceImpl final : public AuthService {
 public:
  AuthServiceImpl(std::shared_ptr<const processor::UserProcessor> user_processor, std::string jwt_secret,
                  std::chrono::nanoseconds token_ttl, Clock clock = Now)
      : userProcessor(std::move(user_processor)),
        jwtSecret(std::move(jwt_secret)),
        tokenTTL(token_ttl),
        clock_(std::move(clock)) {}

  Result<contract::LoginResponse> Login(const appcontext::Context& ctx,
                                        const contract::LoginRequest& req) const override;
  Result<contract::UserResponse> ValidateToken(std::string_view token) const override;
  Result<contract::LoginResponse> RefreshToken(const appcontext::Context& ctx, std::string_view token) const override;
  Status Logout(const appcontext::Context& ctx, std::string_view token) const override;

  struct IssuedToken {
    std::string token;
    Time expires_at{};  // full precision; the claim carries whole seconds
  };
  // Claims user_id, email, role, organization_id, iss, sub, exp, nbf, iat, in
  // that order, under the header {"alg":"HS256","typ":"JWT"}.
  Result<IssuedToken> generateToken(const contract::UserResponse& user) const;
  // The user id of a verified token (nil when the claim is absent).
  Result<util::UUID> parseToken(std::string_view token) const;

 private:
  Result<contract::UserResponse> reload(const appcontext::Context& ctx, std::string_view token) const;
  Result<contract::LoginResponse> issue(const contract::UserResponse& user) const;

  std::shared_ptr<const processor::UserProcessor> userProcessor;
  std::string jwtSecret;
  std::chrono::nanoseconds tokenTTL;
  Clock clock_;
};

// The secret is the configuration's token secret; tokens live 24 hours.
std::shared_ptr<AuthServiceImpl> NewAuthService(std::shared_ptr<const processor::UserProcessor> user_processor,
                                                std::string jwt_secret, std::chrono::nanoseconds token_ttl = kTokenTTL);

}  // namespace pos::service
