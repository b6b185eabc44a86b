/*
 * Pins down the base64url codec and the signing and verification of HMAC JSON Web Tokens. Tokens
 * are made with Sign or assembled by hand from encoded segments, then passed to Verify with the
 * fixed time kNow, so results do not depend on the real clock. Refusals are mostly compared by
 * their full message, which also shows which check failed first. The last test repeats the work on
 * many threads and compares it with a single-threaded run.
 */
#include "internal/util/jwt.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pos::util::jwt {
namespace {

using namespace std::chrono_literals;

// The quarter second matters to the claim tests: a claim equal to the whole second already lies in
// the past.
const Time kNow = Time(std::chrono::seconds(1'700'000'000)) + 250ms;

// Dereferences the result unchecked, so it suits only payloads and secrets that Sign accepts.
std::string Hs256(const Json& payload, std::string_view secret = "k") {
  return *Sign(Json{{"alg", "HS256"}, {"typ", "JWT"}}, payload, secret);
}

TEST(Base64Url, RoundTripsWithoutPadding) {
  struct Case {
    std::string bytes, text;
  };
  // Lengths of 0 to 4 bytes cover each possible remainder modulo 3. The bytes fb ff bf split into
  // the 6-bit values 62, 63, 62, 63, which use the two characters where base64url differs from
  // plain base64.
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg"}, Case{"fo", "Zm8"}, Case{"foo", "Zm9v"},
                        Case{"\xfb\xff\xbf", "-_-_"}, Case{"foob", "Zm9vYg"}}) {
    EXPECT_EQ(Base64UrlEncode(c.bytes), c.text);
    auto back = Base64UrlDecode(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(*back, c.bytes);
  }
  // Refused are padding, the plain base64 characters '+' and '/', a lone character, whose 6 bits
  // cannot fill a byte, and a space.
  for (std::string_view bad : {"Zg==", "Zm9v+", "Zm9v/", "Z", "Zm 9"}) EXPECT_FALSE(Base64UrlDecode(bad)) << bad;
}

TEST(Jwt, KnownHs256Token) {
  // The well-known example token (secret "your-256-bit-secret").
  const std::string token =
      "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0IjoxNTE2MjM5MDIyfQ."
      "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
  auto payload = Verify(token, "your-256-bit-secret", kNow);
  ASSERT_TRUE(payload) << payload.error().message();
  EXPECT_EQ((*payload)["name"], "John Doe");
  EXPECT_EQ(Verify(token, "another-secret", kNow).error().message(),
            "token signature is invalid: signature is invalid");
}

TEST(Jwt, RefusedTokens) {
  const std::string good = Hs256(Json{{"sub", "x"}});
  // The last dot starts the signature: good.substr(0, dot) is the signed part, good.substr(dot)
  // the signature with its dot.
  const auto dot = good.rfind('.');
  struct Case {
    std::string name, token, want;
  };
  // The messages reveal the order of checks. The array payload has an empty signature yet reports
  // the claim error, so claims are decoded before the signature is compared. The tampered row puts
  // the signature made for sub "x" behind sub "y". The bad exp is properly signed, so its type is
  // the sole reason for refusal.
  const std::vector<Case> cases = {
      {"two segments", good.substr(0, dot), "token is malformed: token contains an invalid number of segments"},
      {"four segments", good + ".x", "token is malformed: token contains an invalid number of segments"},
      {"header not base64", "*." + good.substr(good.find('.') + 1),
       "token is malformed: could not base64 decode header"},
      {"header not JSON", Base64UrlEncode("nope") + good.substr(good.find('.')),
       "token is malformed: could not JSON decode header"},
      {"payload not an object", Base64UrlEncode(R"({"alg":"HS256"})") + "." + Base64UrlEncode("[1]") + ".",
       "token is malformed: could not JSON decode claim"},
      {"padded signature", good + "=", "token is malformed: could not base64 decode signature"},
      {"alg none", Base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + Base64UrlEncode("{}") + ".",
       "unexpected signing method: none"},
      {"alg RS256",
       Base64UrlEncode(R"({"alg":"RS256","typ":"JWT"})") + "." + Base64UrlEncode("{}") + "." + Base64UrlEncode("sig"),
       "unexpected signing method: RS256"},
      {"no alg", Base64UrlEncode(R"({"typ":"JWT"})") + "." + Base64UrlEncode("{}") + ".",
       "token is unverifiable: signing method (alg) is unavailable"},
      {"tampered payload",
       Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64UrlEncode(R"({"sub":"y"})") + good.substr(dot),
       "token signature is invalid: signature is invalid"},
      {"exp not a number", Hs256(Json{{"exp", "soon"}}), "token is malformed: could not JSON decode claim"},
  };
  for (const auto& c : cases) {
    auto r = Verify(c.token, "k", kNow);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.want) << c.name;
  }
}

TEST(Jwt, TimeClaimsHaveNoTolerance) {
  const std::int64_t s = 1'700'000'000;  // kNow is s + 0.25
  struct Case {
    Json payload;
    bool ok;
    std::string want;
  };
  // With the clock at s + 0.25, exp s + 1 is still ahead while exp s has passed. An exp of s + 0.9
  // would pass if its fraction were kept. A null claim counts as absent.
  const std::vector<Case> cases = {
      {Json{{"exp", s + 1}}, true, ""},
      {Json{{"exp", s}}, false, "token has invalid claims: token is expired"},
      {Json{{"exp", s - 1}}, false, "token has invalid claims: token is expired"},
      {Json{{"exp", s + 0.9}}, false, "token has invalid claims: token is expired"},  // cut to s
      {Json{{"nbf", s}}, true, ""},
      {Json{{"nbf", s + 1}}, false, "token has invalid claims: token is not valid yet"},
      {Json{{"iat", s + 100}, {"iss", "other"}}, true, ""},  // not checked
      {Json{{"exp", nullptr}, {"nbf", nullptr}}, true, ""},
  };
  for (const auto& c : cases) {
    auto r = Verify(Hs256(c.payload), "k", kNow);
    EXPECT_EQ(static_cast<bool>(r), c.ok) << c.payload.dump();
    // error() may only be read on a failed result, so an unexpected success is left to the check
    // above.
    if (!c.ok && !r) {
      EXPECT_EQ(r.error().message(), c.want) << c.payload.dump();
    }
  }
}

TEST(Jwt, HmacVariantsAndEmptyKey) {
  for (const char* alg : {"HS256", "HS384", "HS512"}) {
    auto token = Sign(Json{{"alg", alg}, {"typ", "JWT"}}, Json{{"a", 1}}, "k");
    ASSERT_TRUE(token);
    EXPECT_TRUE(Verify(*token, "k", kNow)) << alg;
    EXPECT_FALSE(Verify(*token, "K", kNow)) << alg;
  }
  // An empty key is refused both when signing and when verifying, and "none" cannot be used to
  // sign.
  EXPECT_EQ(Sign(Json{{"alg", "HS256"}}, Json::object(), "").error().message(), "key is invalid");
  EXPECT_FALSE(Sign(Json{{"alg", "none"}}, Json::object(), "k"));
  EXPECT_EQ(Verify(Hs256(Json::object()), "", kNow).error().message(), "token is unverifiable: key is invalid");
}

TEST(Jwt, ManyThreadsAtOnceAgreeWithOne) {
  // Every variant under more secrets than a thread keeps keyed, each token
  // checked under its own secret and under the next one.
  struct Case {
    Json header, payload;
    std::string secret, check_secret;
  };
  std::vector<Case> cases;
  for (const char* alg : {"HS256", "HS384", "HS512"}) {
    for (int k = 0; k < 10; ++k) {
      const std::string secret = "secret-" + std::to_string(k);
      // Gives 3 algorithms x 10 secrets x 2 checks = 60 cases. For k = 9 the next secret is
      // secret-10, which signs nothing here.
      for (const std::string& check : {secret, "secret-" + std::to_string(k + 1)}) {
        // The payload carries k and alg, so a result swapped between cases would show up in the
        // dumped text.
        cases.push_back({Json{{"alg", alg}, {"typ", "JWT"}}, Json{{"sub", std::to_string(k)}, {"alg", alg}}, secret,
                         check});
      }
    }
  }
  auto outcome = [](const Case& c, std::string& token) {
    token = *Sign(c.header, c.payload, c.secret);
    auto r = Verify(token, c.check_secret, kNow);
    return r ? "ok " + r->dump() : "refused " + r.error().message();
  };
  std::vector<std::string> tokens(cases.size()), want(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) want[i] = outcome(cases[i], tokens[i]);
  int good = 0;
  for (const auto& w : want) good += w.starts_with("ok ");
  ASSERT_EQ(good, 30);  // each token passes under its own secret only

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      std::string token;
      for (int round = 0; round < 30; ++round) {
        for (std::size_t j = 0; j < cases.size(); ++j) {
          // 7 and 60 have no common factor, so a round visits all 60 cases once. Thread 0 goes 0,
          // 7, 14 and thread 1 goes 1, 8, 15, which makes threads use different keys at the same
          // moment.
          const std::size_t i = (j * 7 + static_cast<std::size_t>(t)) % cases.size();  // each thread its own order
          // HMAC signing is deterministic, so the token itself must match the single-threaded one,
          // not just the outcome.
          if (outcome(cases[i], token) != want[i] || token != tokens[i]) ++mismatches;
        }
      }
    });
  }
  // The threads hold references to locals of this test, and the count is final only after they
  // have all joined.
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace pos::util::jwt
