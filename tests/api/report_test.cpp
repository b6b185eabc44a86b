/*
 * Asks for an outlet's daily transaction report, downloads the PDF from the answered URL and reads
 * its text, so rendering, storing and serving are checked together. SetUp seeds the data and signs
 * in the manager; Report makes the request, Fetch gets the stored bytes and Text turns them into
 * words. The tests need curl and pdftotext, and an object store that answers at the configured
 * host.
 */
#include "tests/api/analytics_fixtures.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/client/file_client.hpp"
#include "internal/service/report_service.hpp"
#include "internal/util/date_include.hpp"
#include "internal/util/process.hpp"

namespace pos::testing::api {
namespace {

namespace fs = std::filesystem;

class ReportTest : public ApiTest {
 protected:
  // The order matters: truncating after the seed would erase it, and the rename needs the outlet
  // id that the seed creates. The name mixes a space, markup, a slash and #, which mean something
  // in HTML, paths or URLs. Only the row is renamed; m.outlet is not reloaded.
  void SetUp() override {
    ApiTest::SetUp();
    TruncateAll();
    m.Seed();
    ExecSql("UPDATE outlets SET name = 'Cafe <b>A</b>/B #1' WHERE id = '" + util::ToString(m.outlet.ID) + "'");
    auth = authfx::Bearer(authfx::Token(m.manager));
  }

  HttpResponse Report(const entities::Outlet& outlet, const std::string& query = "") {
    return Client().Get("/api/v1/outlets/" + util::ToString(outlet.ID) + "/reports/daily-transaction.pdf" + query,
                        auth);
  }

  // The object as anyone reads it back from the store's public URL.
  static std::string Fetch(const std::string& url) {
    // The process id keeps test processes running side by side from sharing the file.
    const fs::path out = fs::temp_directory_path() / ("report_test_" + std::to_string(::getpid()) + ".pdf");
    // With -f curl fails on an HTTP error status, so an error page is not taken for the report.
    auto run = util::RunProcess({"curl", "-fsS", "-o", out.string(), url}, std::chrono::seconds(20));
    EXPECT_TRUE(run.ok()) << run.failure << run.output;
    std::ifstream in(out, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    fs::remove(out);
    return ss.str();
  }

  static std::string Text(const std::string& pdf) {
    const fs::path p = fs::temp_directory_path() / ("report_text_" + std::to_string(::getpid()) + ".pdf");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before pdftotext opens it.
    std::ofstream(p, std::ios::binary) << pdf;
    auto run = util::RunProcess({"pdftotext", "-layout", p.string(), "-"}, std::chrono::seconds(20));
    fs::remove(p);
    return run.output;
  }

  salesfx::Month m;
  Headers auth;
};

TEST_F(ReportTest, RendersStoresAndAnswersThePublicUrl) {
  auto res = Report(m.outlet, "?date=2025-01-02");
  ASSERT_EQ(res.status, 200) << res.body;
  const auto data = res.Json()["data"];
  EXPECT_EQ(Keys(data), (std::vector<std::string>{"url", "file_name"}));
  const std::string file_name = data["file_name"];
  // rfind with position 0 returns 0 only when the text starts with the prefix. Space, <, > and /
  // each become a dash, while # is kept.
  EXPECT_EQ(file_name.rfind("laporan-transaksi-harian-Cafe--b-A--b--B-#1-2025-01-02-", 0), 0u) << file_name;
  const std::string url = data["url"];
  const std::string cfg_prefix = TestConfig().S3Config.HostURL + TestConfig().S3Config.BucketName + "/reports/" +
                                 util::ToString(m.org.ID) + "/" + util::ToString(m.outlet.ID) + "/";
  // In the URL the # must be written %23; left bare it would start a fragment and cut the path
  // short.
  EXPECT_EQ(url.rfind(cfg_prefix + "laporan-transaksi-harian-Cafe--b-A--b--B-%231-2025-01-02-", 0), 0u) << url;

  const std::string pdf = Fetch(url);
  ASSERT_GE(pdf.size(), 4u);
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
  const std::string text = Text(pdf);
  // The markup in the outlet name must be printed as text, not interpreted. 81.82 is 90 as a
  // percentage of 110.
  for (const char* want : {"Cafe <b>A</b>/B #1", "Kopi Kita", "Budi Manager", "Rp 110", "Rp 90", "81.82"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
}

// An outlet name of 255 characters: the file name's outlet part gives way (not
// inside a UTF-8 sequence), the report is stored and served, and so is the next one.
TEST_F(ReportTest, ALongOutletNameStillGivesAStoredReport) {
  // The single-byte x puts the three-byte characters at offsets 1, 4, 7 and so on, so a cut at a
  // multiple of three would fall inside one.
  std::string name = "x";
  for (int i = 0; i < 254; ++i) name += "\xE6\x97\xA5";  // 日
  ExecSql("UPDATE outlets SET name = '" + name + "' WHERE id = '" + util::ToString(m.outlet.ID) + "'");
  auto res = Report(m.outlet, "?date=2025-01-02");
  ASSERT_EQ(res.status, 200) << res.body;
  const std::string file_name = res.Json()["data"]["file_name"];
  EXPECT_LE(file_name.size(), client::kMaxKeySegmentBytes);
  // The time part is not known beforehand, so it is taken from the answer: the 15 characters
  // before the last four.
  EXPECT_EQ(file_name, service::ReportFileName(name, "2025-01-02", file_name.substr(file_name.size() - 19, 15)));
  EXPECT_EQ(file_name.rfind("laporan-transaksi-harian-x\xE6\x97\xA5", 0), 0u) << file_name;
  EXPECT_EQ(Fetch(res.Json()["data"]["url"]).substr(0, 4), "%PDF");

  res = Report(m.outlet, "?date=2025-01-03");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(Fetch(res.Json()["data"]["url"]).substr(0, 4), "%PDF");
}

TEST_F(ReportTest, AnInvalidDateReportsToday) {
  auto res = Report(m.outlet, "?date=02-01-2025");
  ASSERT_EQ(res.status, 200) << res.body;
  // Today is the date at UTC+7: at 18:00 UTC it is already the next day there.
  const std::string today = date::format("%Y-%m-%d", date::floor<date::days>(Now() + std::chrono::hours(7)));
  EXPECT_NE(res.Json()["data"]["file_name"].get<std::string>().find("-" + today + "-"), std::string::npos)
      << res.body;
}

TEST_F(ReportTest, AnotherOrganizationsOutletIsNotFound) {
  auto res = Report(m.other_outlet, "?date=2025-01-02");
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(),
            Failure("internal_error", "ReportHandler::GetDailyTransactionReportPDF", "outlet not found: record not found"));
  authfx::Seed s;
  // The cashier belongs to this very outlet, so the 403 comes from the role and not from the
  // organization.
  auto cashier = s.User(m.org.ID, "cashier", "cashier@example.com", m.outlet.ID);
  res = Client().Get("/api/v1/outlets/" + util::ToString(m.outlet.ID) + "/reports/daily-transaction.pdf",
                     authfx::Bearer(authfx::Token(cashier)));
  EXPECT_EQ(res.status, 403);
}

}  // namespace
}  // namespace pos::testing::api
