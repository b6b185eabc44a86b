// docs/api.md describes exactly the route table: one "### METHOD /path"
// heading per row, and no heading for a route the table does not have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

TEST(ApiReferenceTest, EveryRouteOfTheTableAndNoOtherHasAnEntry) {
  std::ifstream in(std::filesystem::path(SourceDir()) / "docs" / "api.md");
  ASSERT_TRUE(in) << "docs/api.md is missing";
  const std::regex heading(R"(^### ([A-Z]+) (/\S*)\s*$)");
  std::map<std::string, int> documented;  // "METHOD /path" -> its line
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    std::smatch m;
    if (!std::regex_match(line, m, heading)) continue;
    const std::string route = m[1].str() + " " + m[2].str();
    EXPECT_TRUE(documented.emplace(route, n).second) << "docs/api.md:" << n << ": " << route << " again";
  }

  auto server = TestServer::ForApp(TestConfig());
  std::set<std::string> table;
  for (const auto& row : server->application()->router()->RouteTable()) {
    const std::string route = std::string(row.method) + " " + std::string(row.path);
    table.insert(route);
    EXPECT_TRUE(documented.contains(route)) << route << " has no entry in docs/api.md";
  }
  for (const auto& [route, line] : documented) {
    EXPECT_TRUE(table.contains(route)) << "docs/api.md:" << line << ": " << route << " is not in the route table";
  }
  EXPECT_FALSE(table.empty());
}

}  // namespace
}  // namespace pos::testing
