/*
 * Sends one GET to /health through the whole application and checks the exact JSON answer, the
 * headers and the log. The route writes its own success line but not the CompletedHTTPRequest
 * line.
 */
#include <gtest/gtest.h>

#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

TEST(HealthRoute, AnswersHealthyAndLogsWithoutStatsLine) {
  auto srv = TestServer::ForApp(TestConfig());
  LogCapture logs;
  auto client = srv->Client();
  auto res = client.Get("/health");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, R"({"status":"Healthy!!"})");
  EXPECT_EQ(res.Header("Content-Type"), "application/json");
  EXPECT_FALSE(res.Header("debug-id").empty());
  EXPECT_EQ(logs.Matching("Health Check success").size(), 1u);
  EXPECT_NE(logs.Matching("Health Check success")[0].find("Method=healthCheck"), std::string::npos);
  EXPECT_TRUE(logs.Matching("CompletedHTTPRequest").empty());
}

}  // namespace
}  // namespace pos::testing
