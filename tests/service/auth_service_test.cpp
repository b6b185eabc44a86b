/*
 * Runs the auth service against freshly seeded rows and a clock that the tests move by hand.
 * Tokens come from the service itself, from a fixture helper at a chosen time, or are put together
 * from base64url segments, and are then passed to ValidateToken, RefreshToken or Logout. Changing
 * the clock or the stored rows between calls shows which answers come from the token and which are
 * looked up afresh. Refusals are mostly checked by their exact message, so the wording is part of
 * what these tests hold fixed.
 */
#include "internal/service/auth_service.hpp"

#include <gtest/gtest.h>

#include "internal/processor/user_processor.hpp"
#include "internal/util/jwt.hpp"
#include "internal/util/uuid.hpp"
#include "tests/api/auth_fixtures.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;
using util::jwt::Base64UrlDecode;
using util::jwt::Base64UrlEncode;
using util::jwt::Json;

// 2024-03-04T10:00:00.700Z
const Time kIssued = Time(std::chrono::seconds(1'709'546'400)) + 700ms;

// GoogleTest builds a new fixture object for each test, so a clock moved in one test is back at
// kIssued in the next.
class AuthServiceTest : public ::testing::Test {
 protected:
  // The order matters: tables are emptied first, and then each row uses the ID of the one created
  // before it, from organization to outlet to user.
  void SetUp() override {
    TruncateAll();
    org = seed.Org();
    outlet = seed.Outlet(org.ID);
    user = seed.User(org.ID, "manager", "mia@example.com", outlet.ID);
    auto processor = processor::NewUserProcessor(seed.users, seed.orgs, seed.outlets);
    // The service gets a callback, not a time, so assigning to now takes effect on its next call.
    // The callback points into the fixture and must not be used after the fixture is gone.
    auth = std::make_shared<service::AuthServiceImpl>(processor, authfx::kSecret, service::kTokenTTL,
                                                      [this] { return now; });
  }

  // The token re-signed with another header (and optionally other claims).
  static std::string Resign(const std::string& token, const Json& header, std::string_view secret = authfx::kSecret) {
    // With "hh.pppp.ss", a is 2 and b is 7, so the payload is the 4 characters from index 3.
    const auto a = token.find('.'), b = token.rfind('.');
    Json payload = Json::parse(*Base64UrlDecode(token.substr(a + 1, b - a - 1)));
    return *util::jwt::Sign(header, payload, secret);
  }

  authfx::Seed seed;
  entities::Organization org;
  entities::Outlet outlet;
  entities::User user;
  Time now = kIssued;
  std::shared_ptr<service::AuthServiceImpl> auth;
  appcontext::Context ctx;
};

// Compares the decoded text, not parsed JSON, so the order of the claims and the absence of spaces
// are checked too.
TEST_F(AuthServiceTest, IssuedTokenHeaderAndClaimsBytes) {
  auto issued = auth->generateToken(authfx::AsResponse(user));
  ASSERT_TRUE(issued);
  const std::string& t = issued->token;
  const auto a = t.find('.'), b = t.rfind('.');
  EXPECT_EQ(*Base64UrlDecode(t.substr(0, a)), R"({"alg":"HS256","typ":"JWT"})");
  // The user's ID is expected twice, as user_id and as sub. The exp value is the issue second plus
  // one day: 1709546400 + 86400 = 1709632800.
  const std::string id = util::ToString(user.ID);
  // exp is cut to the second; expires_at keeps the fraction.
  EXPECT_EQ(*Base64UrlDecode(t.substr(a + 1, b - a - 1)),
            R"({"user_id":")" + id + R"(","email":"mia@example.com","role":"manager","organization_id":")" +
                util::ToString(org.ID) + R"(","iss":"durmot-pos","sub":")" + id +
                R"(","exp":1709632800,"nbf":1709546400,"iat":1709546400})");
  // JWT segments use base64url without padding.
  EXPECT_EQ(t.find('='), std::string::npos);
  EXPECT_EQ(issued->expires_at, kIssued + 24h);
  // HMAC gives the same result for the same input, so an identical token proves both the algorithm
  // and the secret. It also relies on the parsed claims keeping their order when they are written
  // out again.
  EXPECT_EQ(Resign(t, Json{{"alg", "HS256"}, {"typ", "JWT"}}), t);  // HMAC-SHA256 under the secret
}

TEST_F(AuthServiceTest, LoginAnswersTokenExpiryAtFullPrecisionAndUser) {
  auto res = auth->Login(ctx, contract::LoginRequest{"mia@example.com", authfx::kPassword});
  ASSERT_TRUE(res) << res.error().message();
  EXPECT_EQ(res->ExpiresAt, kIssued + 24h);
  EXPECT_EQ(res->ToJson()["expires_at"], FormatRFC3339Local(kIssued + 24h));
  // The local time zone may change the hour and minute, so only the seconds and the start of the
  // fraction are looked for.
  EXPECT_NE(res->ToJson()["expires_at"].get<std::string>().find(":00.7"), std::string::npos);
  EXPECT_EQ(res->User.ToJson().dump(), authfx::UserJson(user));
  auto back = auth->ValidateToken(res->Token);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->ID, user.ID);
}

// The service issues HS256 itself, but validation also takes the longer HMAC variants when the
// secret matches.
TEST_F(AuthServiceTest, AcceptsEveryHmacVariantUnderTheSecret) {
  const std::string token = authfx::Token(user, now);
  for (const char* alg : {"HS256", "HS384", "HS512"}) {
    auto res = auth->ValidateToken(Resign(token, Json{{"alg", alg}, {"typ", "JWT"}}));
    ASSERT_TRUE(res) << alg << ": " << res.error().message();
    EXPECT_EQ(res->Email, "mia@example.com");
  }
}

TEST_F(AuthServiceTest, RefusedTokens) {
  const std::string token = authfx::Token(user, now);
  const auto a = token.find('.'), b = token.rfind('.');
  // A valid payload, reused in the hand-built rows so that only their header or signature can be
  // the cause of the refusal.
  const std::string body = token.substr(a + 1, b - a - 1);
  struct Case {
    std::string name, token, want;
  };
  // The clock stands at 10:00:00.700. A token issued exactly 24h and 700ms earlier expires at
  // 10:00:00, which has already passed. One issued two seconds ahead becomes valid at 10:00:02,
  // its fraction cut off. The "none" and RS256 rows are refused for their method, before the
  // signature is considered.
  const std::vector<Case> cases = {
      {"alg none", Base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + body + ".",
       "invalid token: unexpected signing method: none"},
      {"RS256", Base64UrlEncode(R"({"alg":"RS256","typ":"JWT"})") + "." + body + "." + Base64UrlEncode("sig"),
       "invalid token: unexpected signing method: RS256"},
      {"other secret", Resign(token, Json{{"alg", "HS256"}, {"typ", "JWT"}}, "not-the-secret"),
       "invalid token: token signature is invalid: signature is invalid"},
      {"HS512 other secret", Resign(token, Json{{"alg", "HS512"}, {"typ", "JWT"}}, "not-the-secret"),
       "invalid token: token signature is invalid: signature is invalid"},
      {"garbage", "abc", "invalid token: token is malformed: token contains an invalid number of segments"},
      {"expired", authfx::Token(user, now - 24h - 1s), "invalid token: token has invalid claims: token is expired"},
      {"expires this very second", authfx::Token(user, kIssued - 24h - 700ms),
       "invalid token: token has invalid claims: token is expired"},
      {"not yet valid", authfx::Token(user, now + 2s),
       "invalid token: token has invalid claims: token is not valid yet"},
  };
  for (const auto& c : cases) {
    auto res = auth->ValidateToken(c.token);
    ASSERT_FALSE(res) << c.name;
    EXPECT_EQ(res.error().message(), c.want) << c.name;
    // Logout reports the same reason as validation for each of these tokens.
    EXPECT_EQ(auth->Logout(ctx, c.token).error().message(), c.want) << c.name;
  }
  // This token expires at 10:00:01, 300ms after the current time.
  EXPECT_TRUE(auth->ValidateToken(authfx::Token(user, kIssued - 24h + 1s)));  // last valid second
}

TEST_F(AuthServiceTest, EveryCheckReloadsTheUser) {
  const std::string token = authfx::Token(user, now);
  // The token still carries the role "manager"; the answer has to come from the updated row.
  ASSERT_TRUE(seed.users->UpdateColumns(ctx, user.ID, {{"role", db::ToParam("cashier")}}));
  EXPECT_EQ(auth->ValidateToken(token)->Role, "cashier");

  ASSERT_TRUE(seed.users->UpdateActiveStatus(ctx, user.ID, false));
  EXPECT_EQ(auth->ValidateToken(token).error().message(), "user account is deactivated");
  EXPECT_EQ(auth->RefreshToken(ctx, token).error().message(), "user account is deactivated");
  EXPECT_TRUE(auth->Logout(ctx, token));  // logout only checks the token

  // The user is activated again first, so that the next failures come from the missing
  // organization and not from the deactivated account.
  ASSERT_TRUE(seed.users->UpdateActiveStatus(ctx, user.ID, true));
  ASSERT_TRUE(seed.orgs->Delete(ctx, org.ID));  // the user row stays behind
  // The processor's "user not found: ..." is itself the reason.
  const std::string gone = "user not found: user not found: record not found";
  EXPECT_EQ(auth->ValidateToken(token).error().message(), gone);
  EXPECT_EQ(auth->RefreshToken(ctx, token).error().message(), gone);
  // The password is correct, yet login gives only its general message and not the reason that the
  // token calls return.
  EXPECT_EQ(auth->Login(ctx, contract::LoginRequest{"mia@example.com", authfx::kPassword}).error().message(),
            "invalid credentials");

  // Removing the user row as well gives the same message as removing only the organization.
  ASSERT_TRUE(seed.users->Delete(ctx, user.ID));
  EXPECT_EQ(auth->ValidateToken(token).error().message(), gone);
  EXPECT_EQ(auth->RefreshToken(ctx, token).error().message(), gone);
  EXPECT_TRUE(auth->Logout(ctx, token));
  // A signed token without a user id names no user.
  const std::string no_id = *util::jwt::Sign(Json{{"alg", "HS256"}, {"typ", "JWT"}},
                                             Json{{"exp", 1'709'550'000}}, authfx::kSecret);
  // The expiry lies an hour after the current time and the signature is valid, so the token passes
  // its own checks and fails only at the user lookup.
  EXPECT_EQ(auth->ValidateToken(no_id).error().message(), gone);
}

TEST_F(AuthServiceTest, RefreshIssuesAFreshDayFromNow) {
  const std::string token = authfx::Token(user, now);
  // Moves the clock to 15:00:01.000, so an expiry carried over from the first token would differ
  // from the one expected below.
  now += 5h + 300ms;
  auto res = auth->RefreshToken(ctx, token);
  ASSERT_TRUE(res) << res.error().message();
  EXPECT_EQ(res->ExpiresAt, now + 24h);
  EXPECT_NE(res->Token, token);
  EXPECT_TRUE(auth->ValidateToken(res->Token));
  // It is now 11:00:01 on the next day: the first token ended at 10:00:00, and the refreshed one
  // lasts until 15:00:01.
  now += 20h;  // the first token has expired, the refreshed one has not
  EXPECT_EQ(auth->RefreshToken(ctx, token).error().message(),
            "invalid token: token has invalid claims: token is expired");
  EXPECT_TRUE(auth->ValidateToken(res->Token));
}

TEST_F(AuthServiceTest, EmptySecretIssuesAndAcceptsNothing) {
  service::AuthServiceImpl keyless(processor::NewUserProcessor(seed.users, seed.orgs, seed.outlets), "",
                                   service::kTokenTTL, [this] { return now; });
  // The message comes from the signing step, so the credentials had already been accepted.
  EXPECT_EQ(keyless.Login(ctx, contract::LoginRequest{"mia@example.com", authfx::kPassword}).error().message(),
            "failed to generate token: key is invalid");
  // Has the three segments of a token, but nothing after the last dot.
  const std::string unsigned_token = Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." +
                                     Base64UrlEncode(R"({"user_id":")" + util::ToString(user.ID) + R"("})") + ".";
  EXPECT_FALSE(keyless.ValidateToken(unsigned_token));
}

}  // namespace
}  // namespace pos::testing
