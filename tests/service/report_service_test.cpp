/*
 * Runs the daily transaction report from seeded database rows to a finished PDF and checks what
 * comes out. The fixture wires the real analytics and repositories to an in-memory file client, so
 * each upload lands in fields the tests can read. A test generates a report, then turns the last
 * uploaded bytes back into text with pdftotext and looks for labels and figures there. Reading the
 * text therefore needs a successful generation first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>

#include "internal/service/report_service.hpp"
#include "internal/util/process.hpp"
#include "tests/api/analytics_fixtures.hpp"

namespace pos::testing {
namespace {

namespace fs = std::filesystem;

// Keeps what would be stored; answers URLs like the object-store client.
class RecordingFiles final : public service::ReportFileClient {
 public:
  // The overridden method is const, hence the mutable fields below. The name is kept as passed,
  // while the returned URL carries it escaped: the test with '#' in the outlet name expects %23
  // there.
  Result<std::string> UploadFile(const appcontext::Context&, std::string_view name, std::string_view bytes,
                                 std::string_view content_type) const override {
    std::lock_guard lock(mu);
    names.emplace_back(name);
    last_bytes = std::string(bytes);
    last_type = std::string(content_type);
    return ObjectURL(name);
  }
  Status DeleteFile(const appcontext::Context&, std::string_view) const override { return Ok(); }
  std::string GetPublicURL(std::string_view name) const override { return "http://store.test/pos" + std::string(name); }

  mutable std::mutex mu;
  mutable std::vector<std::string> names;
  mutable std::string last_bytes, last_type;
};

class ReportServiceTest : public ::testing::Test {
 protected:
  // Truncating comes before seeding so that every test starts from the same rows, and a fresh
  // RecordingFiles means names counts the uploads of one test only.
  void SetUp() override {
    TruncateAll();
    m.Seed();
    auto pool = TestPool();
    auto analytics = service::NewAnalyticsServiceImpl(
        processor::NewAnalyticsProcessorImpl(repository::NewAnalyticsRepositoryImpl(pool)));
    files = std::make_shared<RecordingFiles>();
    reports = std::make_shared<service::ReportServiceImpl>(
        analytics, repository::NewOrganizationRepositoryImpl(pool), repository::NewOutletRepositoryImpl(pool), files,
        service::RenderOptions{}, SourceDir() + "/templates");
  }

  Result<service::DailyReportFile> Generate(const entities::Outlet& outlet, std::optional<date::year_month_day> day) {
    return reports->GenerateDailyTransactionPDF(ctx, util::ToString(m.org.ID), util::ToString(outlet.ID), day,
                                                "Budi Manager");
  }

  // The ofstream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before pdftotext opens the file. The process id in the name keeps test processes running side
  // by side apart. "-layout" keeps a label next to its figure, which the regular expressions below
  // rely on, and "-" sends the text to standard output.
  std::string PdfText() {
    const fs::path p = fs::temp_directory_path() / ("report_service_test_" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(p, std::ios::binary) << files->last_bytes;
    auto run = util::RunProcess({"pdftotext", "-layout", p.string(), "-"}, std::chrono::seconds(20));
    fs::remove(p);
    EXPECT_TRUE(run.ok()) << run.failure;
    return run.output;
  }

  static std::optional<date::year_month_day> Day(int y, unsigned mo, unsigned d) {
    return date::year_month_day{date::year{y}, date::month{mo}, date::day{d}};
  }

  appcontext::Context ctx;
  salesfx::Month m;
  std::shared_ptr<RecordingFiles> files;
  std::shared_ptr<service::ReportServiceImpl> reports;
};

TEST_F(ReportServiceTest, ReportsTheSettledOrdersOfTheOutletsDay) {
  auto file = Generate(m.outlet, Day(2025, 1, 2));
  ASSERT_TRUE(file) << file.error().message();
  const std::string prefix = "/reports/" + util::ToString(m.org.ID) + "/" + util::ToString(m.outlet.ID) + "/";
  ASSERT_EQ(files->names.size(), 1u);
  EXPECT_EQ(files->names[0], prefix + file->file_name);
  // The outlet name and the reported day are fixed here; the two digit groups after them vary from
  // run to run, so only their lengths are checked.
  EXPECT_TRUE(std::regex_match(file->file_name, std::regex(R"(laporan-transaksi-harian-Main-2025-01-02-\d{8}-\d{6}\.pdf)")))
      << file->file_name;
  EXPECT_EQ(file->url, "http://store.test/pos" + prefix + file->file_name);
  EXPECT_EQ(files->last_type, "application/pdf");
  ASSERT_EQ(files->last_bytes.substr(0, 4), "%PDF");

  // 2 January in Jakarta holds one settled order: total 110 with tax 10, discount 5
  // and cost 20; its cancelled line is not counted.
  const std::string text = PdfText();
  // The derived figures follow from the seeded ones: 110 - 10 tax = 100, 110 - 20 cost = 90, and
  // 90 / 110 = 81.82 percent.
  for (const char* want : {"Kopi Kita", "Main", "02/01/2025", "02/01/2025 00:00", "02/01/2025 23:59", "Budi Manager",
                           "Rp 110", "Rp 10", "Rp 5", "Rp 100", "Rp 20", "Rp 90", "81.82", "Kopi", "Roti"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
  std::smatch items;
  // Tying the number to its label matters, since a bare search for "3" would also match the time
  // 23:59. The match holds iterators into text, so text has to outlive it.
  ASSERT_TRUE(std::regex_search(text, items, std::regex(R"(Jumlah item\s+(\d+))"))) << text;
  EXPECT_EQ(items[1], "3");
  std::smatch count;
  ASSERT_TRUE(std::regex_search(text, count, std::regex(R"(Jumlah transaksi\s+(\d+))")));
  EXPECT_EQ(count[1], "1");
  EXPECT_EQ(text.find("Teh"), std::string::npos);
}

TEST_F(ReportServiceTest, AnUnpaidDayShowsNothingSold) {
  // 31 January holds only an unpaid order: every figure comes from paid orders.
  auto file = Generate(m.outlet, Day(2025, 1, 31));
  ASSERT_TRUE(file) << file.error().message();
  const std::string text = PdfText();
  std::smatch items;
  // A day without paid orders still yields a full report, with a zero beside the label instead of
  // a missing row.
  ASSERT_TRUE(std::regex_search(text, items, std::regex(R"(Jumlah item\s+(\d+))"))) << text;
  EXPECT_EQ(items[1], "0");
  EXPECT_NE(text.find("Penjualan bersih"), std::string::npos);
  EXPECT_EQ(text.find("Rp 50"), std::string::npos) << text;
  EXPECT_NE(text.find("0.00"), std::string::npos);
  EXPECT_NE(text.find("Tidak ada penjualan"), std::string::npos);
}

TEST_F(ReportServiceTest, TheDayIsTheOutletsOwn) {
  // In UTC the settled order of 2 January 00:30 Jakarta belongs to 1 January.
  ExecSql("UPDATE outlets SET timezone = 'UTC', name = 'Cafe A/B: Main #1' WHERE id = '" +
          util::ToString(m.outlet.ID) + "'");
  // 00:30 in Jakarta (UTC+7) is 17:30 UTC on the day before, so after the update the same order is
  // found under 1 January.
  auto file = Generate(m.outlet, Day(2025, 1, 1));
  ASSERT_TRUE(file) << file.error().message();
  // Space, slash and colon each become a dash, so ": " gives two, while '#' stays in the file
  // name. In the URL it must be %23, because a bare '#' would start the fragment.
  EXPECT_EQ(file->file_name.rfind("laporan-transaksi-harian-Cafe-A-B--Main-#1-2025-01-01-", 0), 0u) << file->file_name;
  EXPECT_NE(file->url.find("/laporan-transaksi-harian-Cafe-A-B--Main-%231-2025-01-01-"), std::string::npos)
      << file->url;
  EXPECT_NE(PdfText().find("Rp 110"), std::string::npos);

  // Without a day: today in the outlet's zone.
  auto today = Generate(m.outlet, std::nullopt);
  ASSERT_TRUE(today) << today.error().message();
  // Flooring the current time to days gives the UTC date, which is the outlet's own date only
  // because its zone was set to UTC above.
  const auto utc_today = date::format("%Y-%m-%d", date::floor<date::days>(Now()));
  EXPECT_NE(today->file_name.find("-" + utc_today + "-"), std::string::npos) << today->file_name;
}

TEST_F(ReportServiceTest, Refusals) {
  auto foreign = Generate(m.other_outlet, Day(2025, 1, 2));
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().message(), "outlet not found: record not found");
  auto bad = reports->GenerateDailyTransactionPDF(ctx, util::ToString(m.org.ID), "abc", std::nullopt, "x");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid outlet id: invalid UUID length: 3");
  auto bad_org = reports->GenerateDailyTransactionPDF(ctx, "nope", util::ToString(m.outlet.ID), std::nullopt, "x");
  ASSERT_FALSE(bad_org);
  EXPECT_EQ(bad_org.error().message(), "invalid organization id: invalid UUID length: 4");
  // A new UUID is well formed but matches no row, so it passes the format check that stopped
  // "nope" and fails at the lookup. The organization's error is the one reported.
  auto missing = reports->GenerateDailyTransactionPDF(ctx, util::ToString(util::NewUUID()),
                                                      util::ToString(m.outlet.ID), std::nullopt, "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "organization not found: record not found");
  // Checked after all four calls: a refused request must not leave a file in the store.
  EXPECT_TRUE(files->names.empty());
}

}  // namespace
}  // namespace pos::testing
