#pragma once
// Two signed-up organizations, each with its admin's token: the fixture of the
// payment method, customer and table API tests.
#include <algorithm>
#include <thread>
#include <vector>

#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {

class SalesApiTest : public TwoTenantsTest {
 protected:
  void SetUp() override {
    TwoTenantsTest::SetUp();
    otherAuth_ = Bearer(Login(other_.admin_email));
  }

  HttpResponse Post(const std::string& path, const Json& body, const Headers& h) { return PostJson(path, body, h); }
  HttpResponse Put(const std::string& path, const Json& body, const Headers& h) { return PutJson(path, body, h); }

  // The data of a successful envelope; fails the test otherwise.
  static Json Data(const HttpResponse& res) {
    EXPECT_EQ(res.status, 200) << res.body;
    Json j = res.Json();
    EXPECT_EQ(j["success"], true) << res.body;
    return j["data"];
  }

  // One list query and the page it must answer: the rows' names in order and
  // the four paging numbers, written flat beside the rows.
  struct PageCase {
    std::string query;
    std::vector<std::string> names;
    std::int64_t total, page, limit, pages;
  };
  void ExpectPages(const std::string& base, const std::vector<PageCase>& cases, const std::string& rows_key,
                   const std::string& name_key) {
    for (const auto& k : cases) {
      const Json d = Data(Client().Get(base + k.query, auth_));
      ExpectPage(d, rows_key, k.total, k.page, k.limit, k.pages, k.query);
      std::vector<std::string> names;
      for (const auto& row : d[rows_key]) names.push_back(row[name_key]);
      EXPECT_EQ(names, k.names) << k.query;
    }
  }

  Headers otherAuth_;
};

}  // namespace pos::testing::api
