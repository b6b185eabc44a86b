/*
 * Drives the GET and PUT routes for an outlet's printer settings over HTTP and checks both the
 * answers and the rows behind them. A setting is stored as one outlet_settings row per outlet and
 * key, and a key without a row is answered with a default, so reads and updates alike return six
 * fields. The fixture prepares the route for the caller's own outlet, the tests send requests to
 * it, and SQL counts show what was written. Another organization's outlet has to answer like a
 * missing one, and parallel updates must not duplicate a key.
 */
#include <numeric>
#include <set>
#include <thread>

#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

class PrinterSettingTest : public TwoTenantsTest {
 protected:
  void SetUp() override {
    // Runs first because it creates the tenant whose outlet id goes into path_.
    TwoTenantsTest::SetUp();
    path_ = "/api/v1/outlets/printer-setting/" + mine_.outlet_id;
  }

  // Builds the complete answer, so a comparison with it also catches extra or missing fields.
  static Json Settings(const std::string& outlet_name, const std::string& address, const std::string& phone,
                       const std::string& paper, const std::string& footer, const std::string& hashtag) {
    return Json{{"message", ""},
                {"data",
                 {{"outlet_name", outlet_name},
                  {"address", address},
                  {"phone_number", phone},
                  {"paper_size", paper},
                  {"footer", footer},
                  {"footer_hashtag", hashtag}}}};
  }
  // The argument is appended as it is to an existing condition, so it has to begin with " AND".
  std::int64_t Rows(const std::string& where = "") const {
    return Count("SELECT count(*) FROM outlet_settings WHERE outlet_id = '" + mine_.outlet_id + "'" + where);
  }

  std::string path_;
};

// The name falls back to the outlet's own; address and phone fall back to empty text.
TEST_F(PrinterSettingTest, DefaultsWithoutStoredRows) {
  auto res = Client().Get(path_, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(), Settings("Outlet mine", "", "", "80mm", "Thank you for your purchase!", "#ThankYou"));
}

// A null counts as not given: outlet_name gets no row and keeps its default, so the update leaves
// one row. An empty object likewise succeeds and writes nothing.
TEST_F(PrinterSettingTest, UpdateWritesOnlyTheGivenKeysAndAnswersAllSix) {
  auto res = PutJson(path_, Json{{"footer", "Terima kasih"}, {"outlet_name", nullptr}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(), Settings("Outlet mine", "", "", "80mm", "Terima kasih", "#ThankYou"));
  EXPECT_EQ(Rows(), 1);
  // The stored key differs from the JSON field: footer is kept as printer_footer.
  EXPECT_EQ(Rows(" AND key = 'printer_footer' AND value = 'Terima kasih'"), 1);

  res = PutJson(path_, Json::object(), auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(), Settings("Outlet mine", "", "", "80mm", "Terima kasih", "#ThankYou"));
  EXPECT_EQ(Rows(), 1);
}

// An empty string is a value, not an absence, so it gets a row and hides the default. Phone number
// and paper size are taken as free text.
TEST_F(PrinterSettingTest, StoredValuesWinEvenWhenEmpty) {
  const Json all{{"outlet_name", ""},    {"address", ""}, {"phone_number", "not a phone"},
                 {"paper_size", "B5"},   {"footer", ""},  {"footer_hashtag", ""}};
  auto res = PutJson(path_, all, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json want = Settings("", "", "not a phone", "B5", "", "");
  EXPECT_EQ(res.Json(), want);
  res = Client().Get(path_, auth_);
  EXPECT_EQ(res.Json(), want);
  EXPECT_EQ(Rows(), 6);
  // The outlet's name is only the default: renaming the outlet leaves the stored one.
  ExecSql("UPDATE outlets SET name = 'Renamed' WHERE id = '" + mine_.outlet_id + "'");
  EXPECT_EQ(Client().Get(path_, auth_).Json(), want);
}

// Sending the same value again must update the existing row, seen by its unchanged id, and still
// move updated_at.
TEST_F(PrinterSettingTest, RepeatedUpdateKeepsOneRowAndMovesItsStamp) {
  ASSERT_EQ(PutJson(path_, Json{{"outlet_name", "Kopi"}}, auth_).status, 200);
  const std::string first = Scalar("SELECT updated_at FROM outlet_settings");
  const std::string id = Scalar("SELECT id FROM outlet_settings");
  ASSERT_EQ(PutJson(path_, Json{{"outlet_name", "Kopi"}}, auth_).status, 200);
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(Scalar("SELECT id FROM outlet_settings"), id);
  // Both stamps are text in the same format, so comparing the strings compares the times.
  EXPECT_GT(Scalar("SELECT updated_at FROM outlet_settings"), first);
}

TEST_F(PrinterSettingTest, MalformedRequests) {
  const Json bad_id{{"error", "Invalid outlet ID"}, {"message", "Outlet ID must be a valid UUID"}, {"code", 0}};
  auto res = Client().Get("/api/v1/outlets/printer-setting/abc", auth_);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.Json(), bad_id);
  res = Client().Put("/api/v1/outlets/printer-setting/abc", "{}", auth_);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.Json(), bad_id);

  // The body is read first: both faults answer the body's.
  for (const char* body : {"", "nope", R"({"footer": 1})"}) {
    for (const std::string& target : {path_, std::string("/api/v1/outlets/printer-setting/abc")}) {
      res = Client().Put(target, body, auth_);
      EXPECT_EQ(res.status, 400) << body;
      const Json j = res.Json();
      EXPECT_EQ(Keys(j), (std::vector<std::string>{"error", "message", "code"})) << res.body;
      EXPECT_EQ(j["error"], "Invalid request body");
      EXPECT_EQ(j["code"], 0);
      // The wording depends on the fault, so it is only required to be present.
      EXPECT_FALSE(j["message"].get<std::string>().empty());
    }
  }
  EXPECT_EQ(Rows(), 0);
}

// A real outlet of the other organization and an id that names nothing go through the same checks,
// so any difference between their answers fails.
TEST_F(PrinterSettingTest, OtherOrganizationsOutletAnswersAsMissing) {
  const std::string theirs = "/api/v1/outlets/printer-setting/" + other_.outlet_id;
  const std::string missing = "/api/v1/outlets/printer-setting/0b9c5e52-6a8f-4d7e-8c1b-2f3a4b5c6d7e";
  for (const std::string& target : {theirs, missing}) {
    auto res = Client().Get(target, auth_);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(), (Json{{"error", "Failed to get printer settings"},
                                {"message", "outlet not found: record not found"},
                                {"code", 0}}));
    res = PutJson(target, Json{{"footer", "mine now"}}, auth_);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(), (Json{{"error", "Failed to update printer settings"},
                                {"message", "outlet not found: record not found"},
                                {"code", 0}}));
  }
  // Counts the whole table, so a row written for the foreign outlet would show.
  EXPECT_EQ(Count("SELECT count(*) FROM outlet_settings"), 0);
}

// 8 threads send 5 updates of 6 keys each, 240 writes in all, which must end in 6 rows.
TEST_F(PrinterSettingTest, ConcurrentUpdatesLeaveOneRowPerKey) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 5;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has its own client and its own element of failures, so they share nothing that
      // needs a lock.
      HttpClient client = NewClient();
      for (int r = 0; r < kRounds; ++r) {
        const std::string v = "t" + std::to_string(t) + "r" + std::to_string(r);
        const Json body{{"outlet_name", v}, {"address", v}, {"phone_number", v},
                        {"paper_size", v},  {"footer", v},  {"footer_hashtag", v}};
        if (client.Put(path_, body.dump(), auth_).status != 200) ++failures[t];
      }
    });
  }
  // The joins come before failures is read, so every count is final.
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::accumulate(failures.begin(), failures.end(), 0), 0);
  EXPECT_EQ(Rows(), 6);
  EXPECT_EQ(Count("SELECT count(DISTINCT key) FROM outlet_settings"), 6);

  // After the last write of each thread, a write from here is what reads show.
  auto res = PutJson(path_, Json{{"footer", "final"}}, auth_);
  ASSERT_EQ(res.status, 200);
  const Json got = Client().Get(path_, auth_).Json()["data"];
  EXPECT_EQ(got["footer"], "final");
  // A thread's round 4 follows its earlier rounds, so the value left for a key must be one of t0r4
  // to t7r4. Keys may come from different threads. The footer is left out because the write above
  // replaced it.
  std::set<std::string> last_round;
  for (int t = 0; t < kThreads; ++t) last_round.insert("t" + std::to_string(t) + "r" + std::to_string(kRounds - 1));
  for (const char* key : {"outlet_name", "address", "phone_number", "paper_size", "footer_hashtag"}) {
    EXPECT_TRUE(last_round.count(got[key].get<std::string>())) << key << " = " << got[key];
  }
}

}  // namespace
}  // namespace pos::testing::api
