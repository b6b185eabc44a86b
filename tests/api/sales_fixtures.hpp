#pragma once
// Two signed-up organizations, each with its admin's token: the fixture of the
// payment method, customer and table API tests.
#include <algorithm>
#include <thread>
#include <vector>

#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {

class SalesApiTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    mine_ = SignUp("mine");
    other_ = SignUp("other");
    auth_ = Bearer(Login(mine_.admin_email));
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

  SignedUp mine_, other_;
  Headers auth_, otherAuth_;
};

}  // namespace pos::testing::api
