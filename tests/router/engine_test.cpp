// Route matching over a route set shaped like the service's own table.
#include <gtest/gtest.h>

#include "internal/middleware/middleware.hpp"
#include "internal/router/engine.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

// Each route answers with its own pattern and the parameters it read.
router::HandlerFunc Echo(std::string pattern) {
  // The handler runs long after Echo has returned, so the lambda holds its own copy of the
  // pattern.
  return [pattern](router::Context& c) {
    router::Json params = router::Json::object();
    size_t i = 0;
    // Each "/:" opens a parameter. For "/outlets/:outlet_id/tables/available", i is 8 and end is
    // 19, so the name is the 9 characters from index 10, "outlet_id".
    while ((i = pattern.find("/:", i)) != std::string::npos) {
      // The search starts past the segment's own slash, which would otherwise be found again. When
      // no later slash exists the parameter is the last segment, and its name runs to the end of
      // the pattern.
      const size_t end = pattern.find('/', i + 1);
      const std::string name = pattern.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
      params[name] = std::string(c.Param(name));
      // Moves past the "/:" just handled; without this step find would return the same position
      // and the loop would not end.
      i += 2;
    }
    // The pattern is echoed as it was passed in, without the group prefix, so a request for
    // /api/v1/users reports "GET /users". Expected routes in the cases are written the same way.
    c.JSON(200, router::Json{{"route", std::string(c.Method()) + " " + pattern}, {"params", params}});
  };
}

// Builds a new engine for each caller, with the global chain installed, so the tests can look for
// the chain's headers as well as the matched route.
std::shared_ptr<router::Engine> ShapedEngine() {
  auto e = std::make_shared<router::Engine>();
  middleware::UseGlobalChain(*e);
  // Registered outside the /api/v1 group, and requested by the tests at its bare path.
  e->Group("").Handle("GET", "/health", Echo("/health"), router::Execution::Inline);
  auto api = e->Group("/api/v1");
  // Fixed and parameter segments share positions, such as GET /customers/default beside GET
  // /customers/:id, so that matching has to choose between them. Within one method, a parameter at
  // a given position keeps one name throughout; a second name there would be refused at
  // registration.
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"POST", "/users"},
      {"GET", "/users"},
      {"GET", "/users/:id"},
      {"PUT", "/users/:id"},
      {"DELETE", "/users/:id"},
      {"PUT", "/users/:id/activate"},
      {"POST", "/users/select-outlet"},
      {"PUT", "/users/:id/password"},
      {"GET", "/customers"},
      {"GET", "/customers/:id"},
      {"POST", "/customers/set-default"},
      {"GET", "/customers/default"},
      {"GET", "/orders"},
      {"GET", "/orders/:id"},
      {"POST", "/orders/:id/add-items"},
      {"POST", "/orders/void"},
      {"POST", "/orders/:id/refund"},
      {"POST", "/orders/split-bill"},
      {"GET", "/outlets/list"},
      {"GET", "/outlets/detail/:id"},
      {"GET", "/outlets/printer-setting/:outlet_id"},
      {"GET", "/outlets/:outlet_id/tables/available"},
      {"GET", "/outlets/:outlet_id/tables/occupied"},
      {"GET", "/outlets/:outlet_id/reports/daily-transaction.pdf"},
      {"GET", "/payment-methods"},
      {"GET", "/payment-methods/:id"},
      {"GET", "/payment-methods/organization/:organization_id/active"},
      {"GET", "/inventory/report/summary/:outlet_id"},
      {"GET", "/inventory/:id"},
      {"GET", "/reports/"},  // the one route written with a trailing slash
  };
  // Handle and Echo get the same relative path: the group adds /api/v1 to the registered route,
  // while the echoed pattern stays short.
  for (const auto& [method, path] : routes) api.Handle(method, path, Echo(path));
  return e;
}

// One request and its expected answer. The status decides which other fields are read: route and
// params for 200, location for redirects, and neither for 204 or 404, whose expectations are fixed
// in the loop.
struct Case {
  std::string method;
  std::string target;
  int status;
  std::string route;          // "METHOD pattern" answered, for 200
  router::Json params;        // for 200
  // Comes last and has a default, so rows that are not redirects can leave it out.
  std::string location = {};  // for redirects
};

TEST(RouterEngine, MatchesLikeTheRouteTable) {
  // One server answers every row. The echo handlers keep no state, so rows can be added or
  // reordered freely.
  TestServer srv(ShapedEngine());
  auto client = srv.Client();
  using J = router::Json;
  // A fixed segment is tried before a parameter, but only wins if the rest of the path also
  // matches under the same method. For /inventory/report, the fixed "report" exists merely as a
  // step towards report/summary/:outlet_id and has no handler of its own, so :id takes "report". A
  // GET that differs only by the slash is redirected with 301, while POST and PUT get 307, which
  // tells clients to repeat the same method and body.
  const std::vector<Case> cases = {
      {"GET", "/api/v1/users", 200, "GET /users", J::object()},
      {"GET", "/api/v1/users/u1", 200, "GET /users/:id", {{"id", "u1"}}},
      {"PUT", "/api/v1/users/u1/password", 200, "PUT /users/:id/password", {{"id", "u1"}}},
      {"POST", "/api/v1/users/select-outlet", 200, "POST /users/select-outlet", J::object()},
      // GET has no fixed select-outlet: the parameter takes it.
      {"GET", "/api/v1/users/select-outlet", 200, "GET /users/:id", {{"id", "select-outlet"}}},
      {"GET", "/api/v1/customers/default", 200, "GET /customers/default", J::object()},
      {"GET", "/api/v1/customers/c9", 200, "GET /customers/:id", {{"id", "c9"}}},
      {"GET", "/api/v1/customers/set-default", 200, "GET /customers/:id", {{"id", "set-default"}}},
      {"POST", "/api/v1/orders/void", 200, "POST /orders/void", J::object()},
      {"POST", "/api/v1/orders/split-bill", 200, "POST /orders/split-bill", J::object()},
      {"POST", "/api/v1/orders/o1/refund", 200, "POST /orders/:id/refund", {{"id", "o1"}}},
      // The fixed segment leads nowhere deeper: back to the parameter.
      {"POST", "/api/v1/orders/void/refund", 200, "POST /orders/:id/refund", {{"id", "void"}}},
      {"POST", "/api/v1/orders/split-bill/add-items", 200, "POST /orders/:id/add-items", {{"id", "split-bill"}}},
      {"GET", "/api/v1/outlets/list", 200, "GET /outlets/list", J::object()},
      {"GET", "/api/v1/outlets/detail/d1", 200, "GET /outlets/detail/:id", {{"id", "d1"}}},
      {"GET", "/api/v1/outlets/printer-setting/p1", 200, "GET /outlets/printer-setting/:outlet_id", {{"outlet_id", "p1"}}},
      {"GET", "/api/v1/outlets/o7/tables/available", 200, "GET /outlets/:outlet_id/tables/available", {{"outlet_id", "o7"}}},
      {"GET", "/api/v1/outlets/list/tables/occupied", 200, "GET /outlets/:outlet_id/tables/occupied", {{"outlet_id", "list"}}},
      // Two levels of backtracking: detail/:id matches "tables", then dies at "available".
      {"GET", "/api/v1/outlets/detail/tables/available", 200, "GET /outlets/:outlet_id/tables/available", {{"outlet_id", "detail"}}},
      {"GET", "/api/v1/outlets/o7/reports/daily-transaction.pdf", 200, "GET /outlets/:outlet_id/reports/daily-transaction.pdf", {{"outlet_id", "o7"}}},
      {"GET", "/api/v1/payment-methods/organization/g1/active", 200, "GET /payment-methods/organization/:organization_id/active", {{"organization_id", "g1"}}},
      {"GET", "/api/v1/payment-methods/organization", 200, "GET /payment-methods/:id", {{"id", "organization"}}},
      {"GET", "/api/v1/payment-methods/pm1", 200, "GET /payment-methods/:id", {{"id", "pm1"}}},
      {"GET", "/api/v1/inventory/report", 200, "GET /inventory/:id", {{"id", "report"}}},
      {"GET", "/api/v1/inventory/report/summary/o2", 200, "GET /inventory/report/summary/:outlet_id", {{"outlet_id", "o2"}}},
      // Parameters arrive decoded; the query is not part of the path.
      {"GET", "/api/v1/users/a%20b%2Bc?x=1", 200, "GET /users/:id", {{"id", "a b+c"}}},
      {"GET", "/api/v1/customers/caf%C3%A9", 200, "GET /customers/:id", {{"id", "caf\xC3\xA9"}}},
      {"GET", "/health", 200, "GET /health", J::object()},
      // Trailing slash, both ways; the query travels along.
      {"GET", "/api/v1/users/", 301, "", {}, "/api/v1/users"},
      {"GET", "/api/v1/users/u1/?page=2", 301, "", {}, "/api/v1/users/u1?page=2"},
      {"GET", "/api/v1/customers/default/", 301, "", {}, "/api/v1/customers/default"},
      {"POST", "/api/v1/orders/void/", 307, "", {}, "/api/v1/orders/void"},
      {"PUT", "/api/v1/users/u1/password/", 307, "", {}, "/api/v1/users/u1/password"},
      {"GET", "/api/v1/reports", 301, "", {}, "/api/v1/reports/"},
      {"GET", "/api/v1/reports/", 200, "GET /reports/", J::object()},
      // Case matters, and there is no 405.
      {"GET", "/api/v1/Users", 404, "", {}},
      {"GET", "/API/v1/users", 404, "", {}},
      {"GET", "/api/v1/outlets/LIST", 404, "", {}},
      {"DELETE", "/api/v1/users", 404, "", {}},
      {"PATCH", "/api/v1/users/u1", 404, "", {}},
      {"POST", "/api/v1/customers/default", 404, "", {}},
      {"GET", "/api/v1/orders/o1/refund", 404, "", {}},
      {"GET", "/api/v1/users//password", 404, "", {}},
      {"GET", "/api/v1/nothing/here", 404, "", {}},
      {"GET", "/", 404, "", {}},
      {"GET", "?x=1", 404, "", {}},  // no path at all
      {"OPTIONS", "*", 204, "", {}},
      // Depth mismatch does not redirect unless only the slash differs.
      {"GET", "/api/v1/outlets/o7/tables", 404, "", {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.method + " " + tc.target);
    // The client hands back a redirect as it is instead of following it, which is what lets the
    // 301 and 307 rows be checked.
    auto res = client.Do(tc.method, tc.target);
    // A wrong status ends the test here, because the branches below choose their checks by the
    // expected status and would only add misleading failures.
    ASSERT_EQ(res.status, tc.status);
    if (tc.status == 200) {
      auto body = res.Json();
      EXPECT_EQ(body["route"], tc.route);
      // Compares the whole object, so a missing parameter or one left percent-encoded fails as
      // well as a wrong one.
      EXPECT_EQ(body["params"], tc.params);
    } else if (tc.status == 204) {
      EXPECT_EQ(res.body, "");
    } else if (tc.status == 404) {
      EXPECT_EQ(res.body, "404 page not found");
      EXPECT_EQ(res.Header("Content-Type"), "text/plain");
      // The global chain ran before the 404.
      EXPECT_FALSE(res.Header("debug-id").empty());
      EXPECT_EQ(res.Header("Access-Control-Allow-Origin"), "*");
    } else {
      // The remaining rows are the 301 and 307 ones. Location is compared as a path with its
      // query, without scheme or host.
      EXPECT_EQ(res.Header("Location"), tc.location);
      // Redirects skip the chain.
      EXPECT_FALSE(res.HasHeader("debug-id"));
      EXPECT_FALSE(res.HasHeader("Access-Control-Allow-Origin"));
    }
  }
}

TEST(RouterEngine, RedirectBodiesAndNoStatsLine) {
  TestServer srv(ShapedEngine());
  auto client = srv.Client();
  // Capturing begins before the first request and is examined after the last, so a stats line from
  // either redirect would be seen.
  LogCapture logs;
  // The query mixes escapes that are already encoded with raw quotes. In the link the escapes stay
  // as sent, while each quote becomes &#34; so that it cannot close the href attribute early.
  auto get = client.Get("/api/v1/users/?q=%3Cb%3E\"x\"");
  EXPECT_EQ(get.status, 301);
  EXPECT_EQ(get.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(get.body, "<a href=\"/api/v1/users?q=%3Cb%3E&#34;x&#34;\">Moved Permanently</a>.\n\n");
  auto post = client.Post("/api/v1/orders/void/", "{}");
  EXPECT_EQ(post.status, 307);
  EXPECT_EQ(post.body, "");
  // Redirects bypass the global chain, so neither request leaves a completion line in the log.
  EXPECT_TRUE(logs.Matching("CompletedHTTPRequest").empty());
}

// No route is registered for OPTIONS, and /api/v1/nothing has no route under any method, so the
// 204 cannot depend on a match.
TEST(RouterEngine, OptionsAnswersNoContentOnAnyPath) {
  TestServer srv(ShapedEngine());
  auto client = srv.Client();
  for (std::string target : {"/api/v1/orders", "/api/v1/users/u1", "/api/v1/nothing", "/health"}) {
    SCOPED_TRACE(target);
    auto res = client.Do("OPTIONS", target);
    EXPECT_EQ(res.status, 204);
    EXPECT_EQ(res.body, "");
    // The list is compared as one string, so a change in the order of the methods fails too.
    EXPECT_EQ(res.Header("Access-Control-Allow-Methods"), "POST, OPTIONS, GET, PUT, DELETE");
  }
}

// Conflicts surface as std::logic_error while routes are being added, so no server or request is
// needed here.
TEST(RouterEngine, RefusesConflictingRegistrations) {
  router::Engine e;
  auto api = e.Group("/api/v1");
  api.GET("/users/:id", Echo("/users/:id"));
  // The position after /users already has the parameter :id. Another name there is refused even
  // though this path goes on to a further segment.
  EXPECT_THROW(api.GET("/users/:user_id/password", Echo("x")), std::logic_error);
  // An exact duplicate is an error as well; it does not replace the first handler.
  EXPECT_THROW(api.GET("/users/:id", Echo("x")), std::logic_error);
  // The same path under another method is a separate tree.
  EXPECT_NO_THROW(api.PUT("/users/:id", Echo("x")));
}

}  // namespace
}  // namespace pos::testing
