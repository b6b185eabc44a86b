// The global chain as every request meets it.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <stdexcept>

#include "internal/appcontext/context.hpp"
#include "internal/middleware/middleware.hpp"
#include "internal/util/uuid.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

// Turns the request context into JSON so that a test can read, from an ordinary response, what the
// chain put into it. The ids pass through util::ToString, so an id that was not set shows up as
// the all-zero uuid text and not as an empty string.
router::Json InfoJson(const appcontext::ContextInfo& i) {
  return router::Json{{"CorrelationID", i.CorrelationID},
                      {"UserID", util::ToString(i.UserID)},
                      {"OrganizationID", util::ToString(i.OrganizationID)},
                      {"OutletID", util::ToString(i.OutletID)},
                      {"AppVersion", i.AppVersion},
                      {"AppID", i.AppID},
                      {"AppType", i.AppType},
                      {"Platform", i.Platform},
                      {"DeviceOS", i.DeviceOS},
                      {"UserLocale", i.UserLocale},
                      {"UserRole", i.UserRole}};
}

// Puts the global chain on a new engine and adds one route for each behaviour the tests need: a
// dump of the context, two kinds of fault and a status chosen by the caller. /health hangs on the
// empty group, outside /api/v1, and is the route the tests expect to leave no stats line.
std::shared_ptr<router::Engine> ChainEngine() {
  auto e = std::make_shared<router::Engine>();
  middleware::UseGlobalChain(*e);
  e->Group("").GET("/health", [](router::Context& c) { c.JSON(200, {{"status", "Healthy!!"}}); });
  auto api = e->Group("/api/v1");
  api.GET("/info", [](router::Context& c) { c.JSON(200, InfoJson(appcontext::FromGinContext(c.Ctx()))); });
  // The header is set before the throw, so the fault strikes after the handler has begun to shape
  // its response.
  api.GET("/boom", [](router::Context& c) {
    c.SetHeader("X-Partial", "1");
    throw std::runtime_error("boom in handler");
  });
  // Throws an int, which a catch for std::exception does not match. Only a handler that takes any
  // type can turn it into the 500 answer expected below.
  api.POST("/odd-fault", [](router::Context&) { throw 42; });
  // std::stoi throws on text that does not start with a number, so callers must pass digits:
  // /status/299 answers with status 299 and the body {}.
  api.GET("/status/:code", [](router::Context& c) { c.Write(std::stoi(std::string(c.Param("code"))), "{}"); });
  return e;
}

// GoogleTest builds a new fixture for each test, so no server is shared between tests. The member
// order matters: srv_ is declared first, so it exists before client_ is taken from it and is
// destroyed after it.
class Chain : public ::testing::Test {
 protected:
  TestServer srv_{ChainEngine()};
  HttpClient client_ = srv_.Client();
};

TEST_F(Chain, CorrelationIdIsEchoedOrFreshPerRequest) {
  auto echoed = client_.Get("/api/v1/info", {{"debug-id", "trace-123"}});
  EXPECT_EQ(echoed.Header("debug-id"), "trace-123");
  EXPECT_EQ(echoed.Json()["CorrelationID"], "trace-123");

  // Without a debug-id from the caller, each answer must bring an id of its own. The repeated
  // /api/v1/info shows that the id belongs to the request and not to the path; the other two
  // targets cover an unmatched path and a route outside the prefix.
  std::set<std::string> seen;
  for (std::string target : {"/api/v1/info", "/api/v1/info", "/api/v1/missing", "/health"}) {
    auto res = client_.Get(target);
    const std::string id = res.Header("debug-id");
    auto parsed = util::ParseUUID(id);
    // Has to be an ASSERT, because the next checks dereference parsed.
    ASSERT_TRUE(parsed) << id;
    EXPECT_EQ(parsed->version(), boost::uuids::uuid::version_random_number_based);
    EXPECT_EQ(util::ToString(*parsed), id);  // canonical text
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(Chain, EveryAnswerCarriesJsonTypeAndCorsHeaders) {
  // A plain route, a route outside the prefix and one whose handler throws: the headers must also
  // be there on the answer to a fault.
  for (std::string target : {"/api/v1/info", "/health", "/api/v1/boom"}) {
    SCOPED_TRACE(target);
    auto res = client_.Get(target);
    EXPECT_EQ(res.Header("Content-Type"), "application/json");
    EXPECT_EQ(res.Header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(res.Header("Access-Control-Allow-Credentials"), "true");
    EXPECT_EQ(res.Header("Access-Control-Allow-Headers"),
              "Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, Authorization, accept, origin, "
              "Cache-Control, X-Requested-With");
    EXPECT_EQ(res.Header("Access-Control-Allow-Methods"), "POST, OPTIONS, GET, PUT, DELETE");
  }
}

TEST_F(Chain, FaultAnswers900WithoutStackOrStatsLine) {
  LogCapture logs;
  // A std::exception and a thrown int must give the same body, so neither the type nor the text of
  // the exception reaches the client.
  for (auto [method, target] : {std::pair{"GET", "/api/v1/boom"}, std::pair{"POST", "/api/v1/odd-fault"}}) {
    SCOPED_TRACE(target);
    auto res = client_.Do(method, target, "{}");
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.body, R"({"success":false,"data":null,"errors":[{"code":"900","entity":"","cause":""}]})");
    EXPECT_EQ(res.Header("Content-Type"), "application/json");
    EXPECT_FALSE(res.Header("debug-id").empty());
  }
  // A faulting request is reported by the recovery alone: two faults give two recovered lines and
  // no stats line.
  EXPECT_TRUE(logs.Matching("CompletedHTTPRequest").empty());
  auto recovered = logs.Matching("Recovered from panic map[error:");
  ASSERT_EQ(recovered.size(), 2u);
  // The first entry belongs to the std::exception, so its what() text can be looked for.
  EXPECT_NE(recovered[0].find("level=error"), std::string::npos);
  EXPECT_NE(recovered[0].find("map[error:boom in handler stack_trace:"), std::string::npos);
  // The line carries no request fields: it is written without the context.
  EXPECT_EQ(recovered[0].find("CorrelationID="), std::string::npos);
}

TEST_F(Chain, StatsLineForUnmatchedPathUnderPrefix) {
  LogCapture logs;
  // The %20 must turn up in the log line still encoded, so the logger has to print the query as it
  // was sent.
  auto res = client_.Get("/api/v1/nothing?page=2&q=a%20b", {{"debug-id", "stats-1"}, {"x-appid", "pos-app"}});
  EXPECT_EQ(res.status, 404);
  auto lines = logs.Matching("CompletedHTTPRequest");
  ASSERT_EQ(lines.size(), 1u);
  // Only the elapsed time changes between runs, so it alone is matched by a pattern: digits, a
  // point and exactly six decimals.
  static const std::regex kLine(
      R"(level=info msg="CompletedHTTPRequest map\[RequestMethod:GET RequestPath:/api/v1/nothing )"
      R"(RequestURLQueryParam:page=2&q=a%20b ResponseStatusCode:404 ResponseStatusText:Not Found )"
      R"(ResponseTimeTaken:\d+\.\d{6}\]")");
  EXPECT_TRUE(std::regex_search(lines[0], kLine)) << lines[0];
  EXPECT_NE(lines[0].find("CorrelationID=stats-1"), std::string::npos);
  EXPECT_NE(lines[0].find("AppID=pos-app"), std::string::npos);
  EXPECT_NE(lines[0].find("Method=HTTPStatLogger"), std::string::npos);
}

TEST_F(Chain, StatsLineForMatchedRouteAndNoneForHealth) {
  LogCapture logs;
  client_.Get("/health");
  // A query string must not bring the stats line back for /health.
  client_.Get("/health?x=1");
  EXPECT_TRUE(logs.Matching("CompletedHTTPRequest").empty());
  client_.Get("/api/v1/info");
  auto lines = logs.Matching("CompletedHTTPRequest");
  ASSERT_EQ(lines.size(), 1u);
  // With no query the field stays in the line, with nothing after its colon.
  EXPECT_NE(lines[0].find("RequestURLQueryParam: ResponseStatusCode:200 ResponseStatusText:OK "), std::string::npos);
}

TEST_F(Chain, StatsLineStatusTextIsTheStandardPhrase) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {{201, "Created"}, {400, "Bad Request"}, {401, "Unauthorized"}, {403, "Forbidden"},
               {500, "Internal Server Error"}, {299, ""}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.code);
    // Created inside the loop, so that the one line expected is the line of this code and those of
    // earlier codes are not counted.
    LogCapture logs;
    auto res = client_.Get("/api/v1/status/" + std::to_string(tc.code));
    EXPECT_EQ(res.status, tc.code);
    auto lines = logs.Matching("CompletedHTTPRequest");
    ASSERT_EQ(lines.size(), 1u);
    // 299 has no standard phrase, so for that case the expected piece reads "ResponseStatusText:
    // ResponseTimeTaken:".
    EXPECT_NE(lines[0].find("ResponseStatusCode:" + std::to_string(tc.code) + " ResponseStatusText:" + tc.text +
                            " ResponseTimeTaken:"),
              std::string::npos)
        << lines[0];
  }
}

TEST_F(Chain, OptionsStopsWithNoContent) {
  LogCapture logs;
  // Only GET is registered for this path, so the empty 204 comes from the chain and not from a
  // route. Unlike /health, it still leaves a stats line.
  auto res = client_.Do("OPTIONS", "/api/v1/info");
  EXPECT_EQ(res.status, 204);
  EXPECT_EQ(res.body, "");
  EXPECT_EQ(res.Header("Access-Control-Allow-Origin"), "*");
  auto lines = logs.Matching("CompletedHTTPRequest");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ResponseStatusCode:204 ResponseStatusText:No Content"), std::string::npos);
}

TEST_F(Chain, PopulateContextReadsHeadersWithoutRegardToCase) {
  const std::string org = "0b9f2f7e-4c1a-4f55-9a57-6c1f5b7f6a01";
  const std::string outlet = "5d2c0f3b-8e7a-4b8e-bb1d-2f4f0c9a7e12";
  // The names come in mixed case, and the two id headers are spelled with underscores. X_OWNER_ID
  // is the one that fills OutletID.
  auto res = client_.Get("/api/v1/info", {{"X-APPID", "app"},
                                          {"x-AppVersion", "1.2.3"},
                                          {"x-apptype", "pos"},
                                          {"X_Organization_Id", org},
                                          {"X_OWNER_ID", outlet},
                                          {"x-deviceos", "android"},
                                          {"x-platform", "mobile"},
                                          {"Accept-Language", "id-ID"}});
  auto j = res.Json();
  EXPECT_EQ(j["AppID"], "app");
  EXPECT_EQ(j["AppVersion"], "1.2.3");
  EXPECT_EQ(j["AppType"], "pos");
  EXPECT_EQ(j["OrganizationID"], org);
  EXPECT_EQ(j["OutletID"], outlet);
  EXPECT_EQ(j["DeviceOS"], "android");
  EXPECT_EQ(j["Platform"], "mobile");
  EXPECT_EQ(j["UserLocale"], "id-ID");
  // Nothing sent here names a user, so the id stays nil and the role empty.
  EXPECT_EQ(j["UserID"], "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(j["UserRole"], "");
}

TEST_F(Chain, UserLocaleTakesTheFirstNonEmptyHeader) {
  struct Case {
    Headers headers;
    std::string locale;
  };
  // The cases walk down the precedence: x-user-locale, then accept-language, then locale. In the
  // second case the first header is present but empty, which must count as absent. With none of
  // them the locale is the empty string.
  const std::vector<Case> cases = {
      {{{"x-user-locale", "en-US"}, {"accept-language", "id-ID"}, {"locale", "fr"}}, "en-US"},
      {{{"x-user-locale", ""}, {"accept-language", "id-ID"}, {"locale", "fr"}}, "id-ID"},
      {{{"locale", "fr"}}, "fr"},
      {{}, ""},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(client_.Get("/api/v1/info", tc.headers).Json()["UserLocale"], tc.locale);
  }
}

TEST_F(Chain, MalformedIdHeadersReadAsNil) {
  // Neither value parses as a uuid, yet the handler still runs and reports nil ids.
  auto j = client_.Get("/api/v1/info", {{"x_organization_id", "not-a-uuid"}, {"x_owner_id", "1234"}}).Json();
  EXPECT_EQ(j["OrganizationID"], "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(j["OutletID"], "00000000-0000-0000-0000-000000000000");
}

}  // namespace
}  // namespace pos::testing
