/*
 * Checks how a daily report becomes a PDF, from formatting amounts and file names up to running
 * converter programs as child processes. The render tests fill a fixed set of report data into a
 * template and let renderTemplateToPDF try the converters. In most of them small shell scripts
 * take the place of the real programs and record what they were given in files that the test reads
 * back afterwards. PATH and TMPDIR belong to the whole process, so the fixture changes them for
 * one test and must restore them before the next.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/client/sigv4.hpp"
#include "internal/service/report_service.hpp"
#include "internal/util/process.hpp"
#include "internal/util/strings.hpp"
#include "internal/util/text.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

namespace fs = std::filesystem;
using service::reportTemplateData;

// A file that can't be opened gives an empty string, not an error. A check that some text is
// absent would then pass by itself, so pair it with one that must find something.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A scratch directory with stand-in converters, a private TMPDIR and the PATH
// the converters are found on; everything is restored afterwards.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID and test name keep runs in parallel apart. The path has to be worked out
    // before TMPDIR is changed below, because temp_directory_path reads that variable.
    root = fs::temp_directory_path() / ("render_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run that had the same process ID may have left its files here.
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "tmp");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    old_path = ::getenv("PATH") ? ::getenv("PATH") : "";
    old_tmp = ::getenv("TMPDIR") ? ::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path.c_str(), 1);
    // An unset and an empty TMPDIR were both saved as "", and both are restored as unset.
    if (old_tmp.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_tmp.c_str(), 1);
    }
    fs::remove_all(root);
  }

  // Only the stand-ins are found (and the shell tools they use by absolute path).
  void OnlyStandIns() { ::setenv("PATH", (root / "bin").c_str(), 1); }

  void StandIn(const std::string& name, const std::string& body) {
    const fs::path p = root / "bin" / name;
    // The stream is a temporary, closed at the end of this statement. That matters because Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    // Without the owner's execute bit the script couldn't be run as a program.
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  }

  // No rendering directory is left (converters may keep their own files there).
  bool TmpIsEmpty() const {
    // Looks just for names that start with daily_report_, as rfind with position 0 is a prefix
    // test.
    for (const auto& e : fs::directory_iterator(root / "tmp")) {
      if (e.path().filename().string().rfind("daily_report_", 0) == 0) return false;
    }
    return true;
  }

  // Gone, or a zombie waiting for whoever inherited it.
  static bool Dead(pid_t pid) {
    // Polls up to 100 times with 10 ms between tries, about a second in all, since a killed
    // process may take a moment to disappear.
    for (int i = 0; i < 100; ++i) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string all;
      // No readable stat file under /proc means that the process no longer exists.
      if (!std::getline(stat, all)) return true;
      // The command name stands in parentheses and may contain some itself, so the last one is
      // searched for. The state letter is two places further: in "4711 (sleep) Z 1" the
      // parenthesis is at index 11 and Z at 13.
      const auto close = all.rfind(')');
      if (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z') return true;
      ::usleep(10000);
    }
    return false;
  }

  // Several texts contain markup, quotes or an ampersand on purpose. The render tests search for
  // these exact strings and amounts, so a change here has to be repeated there.
  static reportTemplateData Data() {
    reportTemplateData d;
    d.OrganizationName = "Kopi <b>Kita</b> & Co";
    d.OutletName = "Cafe A/B: Main";
    d.ReportDate = "01/03/2025";
    d.StartDate = "01/03/2025 00:00";
    d.EndDate = "01/03/2025 23:59";
    d.GeneratedBy = "Ayu <script>alert(1)</script>";
    d.PrintTime = "02/03/2025 08:15:00";
    d.Summary.TotalTransactions = 3;
    d.Summary.TotalItems = 7;
    d.Summary.GrossSales = service::formatCurrency(1234567);
    d.Summary.Discount = service::formatCurrency(0);
    d.Summary.Tax = service::formatCurrency(112233);
    d.Summary.NetSales = service::formatCurrency(1122334);
    d.Summary.COGS = service::formatCurrency(400000);
    d.Summary.GrossProfit = service::formatCurrency(834567);
    d.Summary.GrossMarginPercent = "67.60";
    // Two items, so that the row numbers 1 and 2 can be looked for in the page.
    d.Items.push_back({"Es Kopi \"Susu\" <i>", 4, "Rp 80.000", "Rp 0", "Rp 80.000", "Rp 20.000", "Rp 60.000"});
    d.Items.push_back({"Roti Bakar", 3, "Rp 45.000", "Rp 0", "Rp 45.000", "Rp 15.000", "Rp 30.000"});
    return d;
  }

  static std::string Template() { return SourceDir() + "/templates/daily_transaction.html"; }

  fs::path root;
  std::string old_path, old_tmp;
};

TEST(ReportFormatTest, Currency) {
  // Amounts are rounded to whole units before grouping, so 999.5 becomes 1.000 with a separator
  // while 999.4 stays 999. The sign isn't counted as a digit: -123 gets no dot.
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "Rp 0"},          {999.4, "Rp 999"},           {1234567, "Rp 1.234.567"}, {1000000, "Rp 1.000.000"},
      {-123, "Rp -123"},    {-1234, "Rp -1.234"},        {999.5, "Rp 1.000"},       {123456, "Rp 123.456"}};
  for (const auto& [amount, want] : cases) EXPECT_EQ(service::formatCurrency(amount), want) << amount;
}

TEST(ReportFormatTest, NamesAndKeys) {
  // Each replaced character gives its own hyphen and runs aren't merged, so the colon and the
  // space after it become two.
  EXPECT_EQ(service::ReportNamePart("Cafe A/B: Main"), "Cafe-A-B--Main");
  EXPECT_EQ(service::ReportNamePart(R"(a\b*c?d"e<f>g|h)"), "a-b-c-d-e-f-g-h");
  EXPECT_EQ(client::sigv4::UriEncodePath("/reports/x/Cafe-A-B--Main_1.~pdf"), "/reports/x/Cafe-A-B--Main_1.~pdf");
  // Slashes stay as separators, and other reserved characters are encoded byte by byte: é is two
  // bytes in UTF-8 and becomes %C3%A9.
  EXPECT_EQ(client::sigv4::UriEncodePath("/r/Kafé #1+%&?.pdf"), "/r/Kaf%C3%A9%20%231%2B%25%26%3F.pdf");
}

// The outlet part gives way so that the whole name stays one key segment that
// every store can name; it is never cut inside a UTF-8 sequence.
TEST(ReportFormatTest, FileNamesFitAKeySegment) {
  const std::string start = "laporan-transaksi-harian-", end = "-2025-01-02-20250102-153000.pdf";
  // The fixed start takes 25 bytes and the end 31, which leaves the outlet the segment limit less
  // 56.
  const std::size_t room = client::kMaxKeySegmentBytes - start.size() - end.size();
  std::string kanji;
  // Each character takes three bytes, so this makes 300 bytes.
  for (int i = 0; i < 100; ++i) kanji += "\xE6\x97\xA5";
  // In the last row the x shifts the three-byte characters by one. With a room of 12, for
  // instance, 11 bytes would be left after the x, and 11 / 3 * 3 = 9 keeps three whole characters.
  struct Case {
    std::string name, outlet, want_part;
  } cases[] = {
      {"short", "Cafe A/B: Main", "Cafe-A-B--Main"},
      {"exactly the room", std::string(room, 'a'), std::string(room, 'a')},
      {"one byte over", std::string(room + 1, 'a'), std::string(room, 'a')},
      {"255 characters", std::string(255, 'b'), std::string(room, 'b')},
      {"a cut inside a sequence backs off", "x" + kanji, "x" + kanji.substr(0, (room - 1) / 3 * 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = service::ReportFileName(c.outlet, "2025-01-02", "20250102-153000");
    EXPECT_EQ(got, start + c.want_part + end);
    EXPECT_LE(got.size(), client::kMaxKeySegmentBytes);
    // The limit applies to one segment, so the directories in front of the name must not count
    // towards it.
    EXPECT_TRUE(client::KeySegmentFits("/reports/o/u/" + got));
  }
}

TEST(TextTest, Utf8PrefixEndsBetweenSequences) {
  const std::string e = "\xC3\xA9";  // é
  // Two bytes long, so a limit of 2 for "a" plus this character falls in its middle and gives just
  // "a". The four-byte character with a limit of 3 leaves nothing at all.
  struct Case {
    std::string text;
    std::size_t max;
    std::string want;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"a" + e, 2, "a"},
      {"a" + e, 3, "a" + e},
      {"\xF0\x9F\x98\x80z", 3, ""},
      {"\xF0\x9F\x98\x80z", 4, "\xF0\x9F\x98\x80"},
      {"x\x80\x80\x80", 2, "x\x80"},  // stray continuation bytes stand alone
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(util::Utf8Prefix(c.text, c.max), c.want) << c.text << " " << c.max;
}

// The converter that this machine has installed (scripts/setup installs one).
TEST_F(RenderTest, InstalledConverterWritesAReadablePdf) {
  auto pdf = service::renderTemplateToPDF(Template(), Data());
  ASSERT_TRUE(pdf) << pdf.error().message();
  ASSERT_GE(pdf->size(), 4u);
  EXPECT_EQ(pdf->substr(0, 4), "%PDF");
  EXPECT_TRUE(TmpIsEmpty());

  const fs::path out = root / "out.pdf";
  // Written in one statement so that the file is flushed and closed before pdftotext opens it.
  std::ofstream(out, std::ios::binary) << *pdf;
  // The final "-" sends the text to standard output, where RunProcess collects it, and -layout
  // keeps words that share a line together.
  auto text = util::RunProcess({"pdftotext", "-layout", out.string(), "-"}, std::chrono::seconds(20));
  ASSERT_TRUE(text.ok()) << text.failure << text.output;
  // The markup is expected as literal text, which shows that escaped values are displayed the way
  // they were entered.
  for (const char* want : {"Kopi <b>Kita</b> & Co", "Cafe A/B: Main", "Rp 1.234.567", "Rp 834.567", "67.60",
                           "Ayu <script>alert(1)</script>", "Roti Bakar", "Es Kopi \"Susu\" <i>"}) {
    EXPECT_NE(text.output.find(want), std::string::npos) << want << "\n" << text.output;
  }
}

TEST_F(RenderTest, MarkupInValuesIsEscapedAndThePageLoadsNothingRemote) {
  // The first converter keeps a copy of the page it was given.
  StandIn("google-chrome",
          "for a; do last=$a; done\n"
          "for a; do case $a in --print-to-pdf=*) out=${a#--print-to-pdf=};; esac; done\n"
          "/bin/cp \"$last\" " + (root / "page.html").string() + "\n"
          "printf '%%PDF-stand-in' > \"$out\"");
  // From here on just the script can be found, which is why it calls /bin/cp by its full path. It
  // takes its last argument as the page and copies it out, since the rendering directory is gone
  // once the call returns.
  OnlyStandIns();
  auto pdf = service::renderTemplateToPDF(Template(), Data());
  ASSERT_TRUE(pdf) << pdf.error().message();
  EXPECT_EQ(*pdf, "%PDF-stand-in");
  const std::string html = Slurp(root / "page.html");
  // These must be found, which also proves that the page was copied. Otherwise the checks for
  // absent text below would pass on an empty string.
  EXPECT_NE(html.find("Kopi &lt;b&gt;Kita&lt;/b&gt; &amp; Co"), std::string::npos);
  EXPECT_NE(html.find("Ayu &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("Es Kopi &quot;Susu&quot; &lt;i&gt;"), std::string::npos);
  // The template may not contain a script or a <b> element of its own either, as the whole page is
  // searched.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("Content-Security-Policy"), std::string::npos);
  EXPECT_EQ(html.find("http://"), std::string::npos);
  EXPECT_EQ(html.find("https://"), std::string::npos);
  // Row numbers come from "add".
  EXPECT_NE(html.find(">1</td>"), std::string::npos);
  EXPECT_NE(html.find(">2</td>"), std::string::npos);
  EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(RenderTest, FallsThroughInOrderAndKillsAConverterAtItsDeadline) {
  // The scripts append to these files, so the order of the lines is the order in which the
  // converters ran.
  const std::string log = (root / "order.log").string();
  const std::string pids = (root / "pids").string();
  // Chrome hangs, with a helper of its own; Chromium fails; wkhtmltopdf succeeds.
  StandIn("google-chrome", "echo chrome >> " + log + "\n/bin/sleep 30 &\necho $! >> " + pids +
                               "\necho $$ >> " + pids + "\nwait");
  // Fails at once with a nonzero status, so the next converter is tried without waiting for a
  // deadline.
  StandIn("chromium", "echo chromium >> " + log + "\necho 'no display' >&2\nexit 3");
  // The loop leaves the last argument in cur, which is where the output is expected.
  StandIn("wkhtmltopdf", "echo \"wkhtmltopdf $*\" >> " + log +
                             "\nfor a; do prev=$cur; cur=$a; done\nprintf '%%PDF-wk' > \"$cur\"");
  OnlyStandIns();
  service::RenderOptions opts;
  // The limit is for one converter, not the whole call: the first uses up its 700 ms and the later
  // ones still get their turn.
  opts.per_run = std::chrono::milliseconds(700);
  const auto t0 = std::chrono::steady_clock::now();
  auto pdf = service::renderTemplateToPDF(Template(), Data(), opts);
  const auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(pdf) << pdf.error().message();
  EXPECT_EQ(*pdf, "%PDF-wk");
  // Far below the 30 seconds that the helper would sleep, with slack for a slow machine.
  EXPECT_LT(took, std::chrono::seconds(5));

  std::istringstream lines(Slurp(log));
  std::vector<std::string> order;
  for (std::string l; std::getline(lines, l);) order.push_back(l);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], "chrome");
  EXPECT_EQ(order[1], "chromium");
  // A prefix test, because the paths that follow the options differ from run to run.
  EXPECT_EQ(order[2].rfind("wkhtmltopdf --enable-local-file-access --dpi 300 --page-size A4 --orientation Portrait "
                           "--margin-top 0 --margin-bottom 0 --margin-left 0 --margin-right 0 ",
                           0),
            0u)
      << order[2];

  // The hung converter and its helper are gone.
  std::istringstream ids(Slurp(pids));
  int n = 0;
  // The file holds the helper's ID first and then the script's own, so stopping just the direct
  // child would fail here.
  for (pid_t pid; ids >> pid; ++n) EXPECT_TRUE(Dead(pid)) << pid;
  // Makes sure that two IDs were read; with an empty file the loop would check nothing.
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(RenderTest, ChromeSuccessRunsNothingElse) {
  const std::string log = (root / "order.log").string();
  StandIn("google-chrome", "echo \"chrome $*\" >> " + log +
                               "\nfor a; do case $a in --print-to-pdf=*) out=${a#--print-to-pdf=};; esac; done\n"
                               "printf '%%PDF-chrome' > \"$out\"");
  // These two would succeed if started, but they would leave their names in the log.
  StandIn("chromium", "echo chromium >> " + log);
  StandIn("wkhtmltopdf", "echo wkhtmltopdf >> " + log);
  OnlyStandIns();
  auto pdf = service::renderTemplateToPDF(Template(), Data());
  ASSERT_TRUE(pdf) << pdf.error().message();
  const std::string ran = Slurp(log);
  EXPECT_EQ(ran.find("chromium"), std::string::npos);
  EXPECT_EQ(ran.find("wkhtmltopdf"), std::string::npos);
  // Each option is searched for by itself, so their order is free. For the page just the end of
  // its path is compared, because its directory changes with each run.
  for (const char* arg : {"--headless", "--disable-gpu", "--no-sandbox", "--disable-dev-shm-usage",
                          "--print-to-pdf-no-header", "--print-to-pdf-no-footer", "--no-pdf-header-footer",
                          "--print-to-pdf-margin-top=0", "--print-to-pdf-paper-width=210mm",
                          "--print-to-pdf-paper-height=297mm", "/report.html"}) {
    EXPECT_NE(ran.find(arg), std::string::npos) << arg;
  }
}

TEST_F(RenderTest, EveryConverterFailingNamesEachFailureAndLeavesNoFiles) {
  StandIn("chromium", "echo 'chromium broke'\nexit 2");
  OnlyStandIns();  // no google-chrome, no wkhtmltopdf
  auto pdf = service::renderTemplateToPDF(Template(), Data());
  ASSERT_FALSE(pdf);
  // A program that isn't installed contributes a lookup error and an empty output, one that ran
  // contributes its exit status and what it printed. The reasons come first and the outputs after
  // them, both in the order of the attempts.
  EXPECT_EQ(pdf.error().message(),
            "all PDF generators failed. Chrome error: exec: \"google-chrome\": executable file not found in $PATH, "
            "Chromium error: exit status 2, wkhtmltopdf error: exec: \"wkhtmltopdf\": executable file not found in "
            "$PATH, chrome output: , chromium output: chromium broke\n, wkhtmltopdf output: ");
  EXPECT_TRUE(TmpIsEmpty());
}

TEST_F(RenderTest, TemplateFailures) {
  auto missing = service::renderTemplateToPDF((root / "nope.html").string(), Data());
  ASSERT_FALSE(missing);
  // Compares just the start, since the rest of the message depends on the path and the cause.
  EXPECT_EQ(missing.error().message().rfind("parse template: ", 0), 0u) << missing.error().message();

  // The section for Items is opened and never closed, so the file can be read but not parsed. Both
  // failures carry the same prefix.
  std::ofstream(root / "bad.html") << "<p>{{#Items}}</p>";
  auto bad = service::renderTemplateToPDF((root / "bad.html").string(), Data());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message().rfind("parse template: ", 0), 0u) << bad.error().message();
  EXPECT_TRUE(TmpIsEmpty());
}

TEST(ProcessTest, OutputStatusAndDeadline) {
  auto ok = util::RunProcess({"/bin/sh", "-c", "echo out; echo err >&2"}, std::chrono::seconds(5));
  EXPECT_TRUE(ok.ok()) << ok.failure;
  // Standard output and standard error arrive in one string, in the order they were written.
  EXPECT_EQ(ok.output, "out\nerr\n");
  auto failed = util::RunProcess({"/bin/sh", "-c", "exit 7"}, std::chrono::seconds(5));
  EXPECT_EQ(failed.failure, "exit status 7");
  auto missing = util::RunProcess({"no-such-converter-here"}, std::chrono::seconds(5));
  // A program that can't be found is reported through the same failure field as a bad exit status,
  // so callers have one place to look.
  EXPECT_EQ(missing.failure, "exec: \"no-such-converter-here\": executable file not found in $PATH");
  const auto t0 = std::chrono::steady_clock::now();
  auto slow = util::RunProcess({"/bin/sleep", "10"}, std::chrono::milliseconds(200));
  EXPECT_EQ(slow.failure, "killed after deadline of 200 ms");
  // Three seconds allow for a busy machine and still prove that the ten-second sleep was cut
  // short.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

}  // namespace
}  // namespace pos::testing
