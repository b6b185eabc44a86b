/*
 * Produces an outlet's daily transaction report as a PDF and uploads it.
 * GenerateDailyTransactionPDF checks the ids, works out the outlet's local day, fetches sales and
 * profit figures for that period and fills the template data with text that is already formatted.
 * renderTemplateToPDF turns this into HTML in a temporary directory and tries external converters
 * in turn until one succeeds. The upload comes last, so a failure in an earlier step uploads
 * nothing. Errors gain a prefix naming the failed step as they pass upwards.
 */
#include "internal/service/report_service.hpp"

#include <kainjow/mustache.hpp>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/util/process.hpp"
#include "internal/util/strings.hpp"
#include "internal/util/text.hpp"
#include "internal/util/uuid.hpp"

namespace pos::service {

namespace fs = std::filesystem;
using util::Cat;

// --- amounts ------------------------------------------------------------------

std::string addThousandsSep(std::string_view s) {
  // The sign is set aside so that it does not count as a digit; otherwise "-123456" would become
  // "-.123.456" instead of "-123.456".
  std::string sign;
  if (!s.empty() && s.front() == '-') {
    sign = "-";
    s.remove_prefix(1);
  }
  if (s.size() < 4) return sign + std::string(s);
  std::string out = sign;
  // The first group takes the digits left over from groups of three: "1234567" has 7 digits, so
  // first is 1 and the result is "1.234.567". A remainder of 0 becomes 3, or "123456" would start
  // with a dot.
  std::size_t first = s.size() % 3;
  if (first == 0) first = 3;
  out.append(s.substr(0, first));
  for (std::size_t i = first; i < s.size(); i += 3) {
    out.push_back('.');
    out.append(s.substr(i, 3));
  }
  return out;
}

// Rounds to a whole number before grouping, so the dots can only be thousands separators:
// 1234567.8 becomes "Rp 1.234.568". A minus sign follows the prefix, as in "Rp -1.500".
std::string formatCurrency(double amount) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", amount);
  return "Rp " + addThousandsSep(buf);
}

// Keeps an outlet name from adding path segments to the object key. Each replacement is one ASCII
// byte for another, so the length stays the same and multi-byte UTF-8 characters are untouched:
// "Kopi / Teh" becomes "Kopi---Teh".
std::string ReportNamePart(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case ' ': case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        c = '-';
        break;
      default:
        break;
    }
  }
  return out;
}

std::string ReportFileName(std::string_view outlet_name, std::string_view day, std::string_view generated) {
  constexpr std::string_view kStart = "laporan-transaksi-harian-";
  const std::string end = Cat({"-", day, "-", generated, ".pdf"});
  // Only the outlet name may be shortened; the prefix, day, timestamp and extension are kept
  // whole. With a 10-byte day and a 15-byte timestamp the fixed part is 25 + 31 = 56 bytes, and
  // the name gets what remains of the segment limit.
  const std::size_t fixed = kStart.size() + end.size();
  // The sizes are unsigned, so without this test a fixed part longer than the limit would wrap
  // round to a huge room.
  const std::size_t room = fixed < client::kMaxKeySegmentBytes ? client::kMaxKeySegmentBytes - fixed : 0;
  return Cat({kStart, util::Utf8Prefix(ReportNamePart(outlet_name), room), end});
}

// --- rendering ----------------------------------------------------------------

namespace {

using Mustache = kainjow::mustache::mustache;
using MData = kainjow::mustache::data;

// The output goes in a flag and the HTML path comes last as the page to open.
std::vector<std::string> ChromeArgs(const std::string& html, const std::string& pdf) {
  return {"--headless", "--disable-gpu", "--no-sandbox", "--disable-dev-shm-usage", "--print-to-pdf=" + pdf,
          "--print-to-pdf-no-header", "--print-to-pdf-no-footer",
          // current Chromium ignores the two above; this one keeps the temp path out of the footer
          "--no-pdf-header-footer", "--print-to-pdf-margin-top=0", "--print-to-pdf-margin-bottom=0",
          "--print-to-pdf-margin-left=0", "--print-to-pdf-margin-right=0", "--print-to-pdf-paper-width=210mm",
          "--print-to-pdf-paper-height=297mm", html};
}

// Input and output are the last two positional arguments, in that order. Local file access is
// enabled because the page is read from disk.
std::vector<std::string> WkhtmltopdfArgs(const std::string& html, const std::string& pdf) {
  return {"--enable-local-file-access", "--dpi", "300", "--page-size", "A4", "--orientation", "Portrait",
          "--margin-top", "0", "--margin-bottom", "0", "--margin-left", "0", "--margin-right", "0", html, pdf};
}

// The keys are the tag names a template can use, so renaming one here means changing the template
// too. Numbers are converted to strings because the Mustache data holds text.
MData ToData(const reportTemplateData& d) {
  MData summary;
  summary.set("TotalTransactions", std::to_string(d.Summary.TotalTransactions));
  summary.set("TotalItems", std::to_string(d.Summary.TotalItems));
  summary.set("GrossSales", d.Summary.GrossSales);
  summary.set("Discount", d.Summary.Discount);
  summary.set("Tax", d.Summary.Tax);
  summary.set("NetSales", d.Summary.NetSales);
  summary.set("COGS", d.Summary.COGS);
  summary.set("GrossProfit", d.Summary.GrossProfit);
  summary.set("GrossMarginPercent", d.Summary.GrossMarginPercent);

  MData items{MData::type::list};
  for (std::size_t i = 0; i < d.Items.size(); ++i) {
    const auto& it = d.Items[i];
    MData row;
    // The index starts at 0; a template can number rows from 1 with the add section below.
    row.set("Index", std::to_string(i));
    row.set("Name", it.Name);
    row.set("Quantity", std::to_string(it.Quantity));
    row.set("GrossSales", it.GrossSales);
    row.set("Discount", it.Discount);
    row.set("NetSales", it.NetSales);
    row.set("COGS", it.COGS);
    row.set("GrossProfit", it.GrossProfit);
    items.push_back(row);
  }

  MData root;
  root.set("OrganizationName", d.OrganizationName);
  root.set("OutletName", d.OutletName);
  root.set("ReportDate", d.ReportDate);
  root.set("StartDate", d.StartDate);
  root.set("EndDate", d.EndDate);
  root.set("GeneratedBy", d.GeneratedBy);
  root.set("PrintTime", d.PrintTime);
  root.set("Summary", summary);
  root.set("Items", items);
  // {{#add}}a b{{/add}}: the sum of the two whole numbers the section renders to.
  root.set("add", kainjow::mustache::lambda2{[](const std::string& text, const kainjow::mustache::renderer& render) {
             // The section is rendered first so that its tags become numbers: "{{Index}} 1" on the
             // third row turns into "2 1", which gives "3". A missing number counts as 0.
             std::istringstream in(render(text));
             long long a = 0, b = 0;
             in >> a >> b;
             return std::to_string(a + b);
           }});
  return root;
}

// Removes the directory and everything in it when the rendering returns.
struct TempDir {
  // Stays empty until the directory exists, and the destructor does nothing while it is empty.
  fs::path path;
  ~TempDir() {
    if (path.empty()) return;
    // The error_code form ignores a failed removal, where the throwing form could end the program
    // from inside a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Binary mode keeps PDF bytes unchanged. An empty file gives an empty string, not an error,
// because copying nothing sets the fail bit on ss and not on in.
Result<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return Fail(Cat({"open ", p.string(), ": ", std::strerror(errno)}));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return Fail(Cat({"read ", p.string(), ": I/O error"}));
  return ss.str();
}

}  // namespace

// The order is the order of preference, and it must match the names given to positions 0, 1 and 2
// in the failure message of renderTemplateToPDF.
std::vector<PdfConverter> RenderOptions::DefaultConverters() {
  return {{"google-chrome", &ChromeArgs}, {"chromium", &ChromeArgs}, {"wkhtmltopdf", &WkhtmltopdfArgs}};
}

Result<std::string> renderTemplateToPDF(const std::string& template_path, const reportTemplateData& data,
                                        const RenderOptions& options) {
  auto text = ReadFile(template_path);
  if (!text) return std::unexpected(text.error().Wrap("parse template"));
  Mustache tmpl(*text);
  // Validity is tested twice: here for syntax errors found while parsing, and again after
  // rendering for errors that only show up then.
  if (!tmpl.is_valid()) return Fail("parse template: " + tmpl.error_message());
  std::string html;
  try {
    html = tmpl.render(ToData(data));
  } catch (const std::exception& e) {
    return Fail(Cat({"execute template: ", e.what()}));
  }
  if (!tmpl.is_valid()) return Fail("execute template: " + tmpl.error_message());

  // Declared ahead of the steps that use it, so each return below removes the directory along with
  // the HTML and PDF.
  TempDir dir;
  {
    std::error_code ec;
    // mkdtemp overwrites the X characters in place, hence the mutable string. The unique directory
    // lets reports made at the same time use the same fixed file names.
    std::string pattern = (fs::temp_directory_path(ec) / "daily_report_XXXXXX").string();
    if (ec) return Fail("tmp dir: " + ec.message());
    if (::mkdtemp(pattern.data()) == nullptr) return Fail(Cat({"tmp dir: ", std::strerror(errno)}));
    dir.path = pattern;
  }
  const fs::path html_path = dir.path / "report.html";
  const fs::path pdf_path = dir.path / "report.pdf";
  {
    std::ofstream out(html_path, std::ios::binary | std::ios::trunc);
    out << html;
    // Closing flushes the buffer, so the check after it also catches a late write failure, and the
    // converter process finds a complete file.
    out.close();
    if (!out) return Fail(Cat({"write html: open ", html_path.string(), ": write failed"}));
    std::error_code ec;
    fs::permissions(html_path, fs::perms(0644), ec);
    if (ec) return Fail("write html: " + ec.message());
  }

  // One deadline covers all converters together; the steady clock keeps it unaffected by changes
  // to the system time.
  const auto until = std::chrono::steady_clock::now() + options.budget;
  std::vector<util::ProcessRun> runs;
  bool converted = false;
  for (const auto& conv : options.converters) {
    // The cast drops fractions, so less than one millisecond left counts as no time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // A skipped converter still gets an entry, which keeps runs[i] in step with converter i for
      // the message below.
      runs.push_back({"", "not run: the time for converting was used up"});
      continue;
    }
    std::vector<std::string> argv{conv.program};
    for (auto& a : conv.args(html_path.string(), pdf_path.string())) argv.push_back(std::move(a));
    // A run gets the smaller of its own limit and the time left: with a 30 s limit and 10 s
    // remaining, it gets 10 s.
    runs.push_back(util::RunProcess(argv, std::min(options.per_run, left)));
    if (runs.back().ok()) {
      converted = true;
      break;
    }
  }
  if (!converted) {
    // The bounds checks matter because the options may list fewer than three converters.
    auto failure = [&](std::size_t i) { return i < runs.size() ? runs[i].failure : std::string("not run"); };
    auto output = [&](std::size_t i) { return i < runs.size() ? runs[i].output : std::string(); };
    return Fail(Cat({"all PDF generators failed. Chrome error: ", failure(0), ", Chromium error: ", failure(1),
                     ", wkhtmltopdf error: ", failure(2), ", chrome output: ", output(0),
                     ", chromium output: ", output(1), ", wkhtmltopdf output: ", output(2)}));
  }
  // The bytes must be read into memory here, since the file disappears with dir on return.
  auto pdf = ReadFile(pdf_path);
  if (!pdf) return std::unexpected(pdf.error().Wrap("read pdf"));
  return pdf;
}

// --- the report -----------------------------------------------------------------

namespace {

// locate_zone throws for a name it cannot find; nullptr lets callers choose a fallback instead.
const date::time_zone* Zone(const std::string& name) {
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The result can still be null when UTC cannot be loaded either, so callers have to handle that.
const date::time_zone* ServerZone() {
  const auto* z = Zone(LocalZoneName());
  return z ? z : Zone("Etc/UTC");
}

template <class Duration>
std::string InZone(const date::time_zone* zone, Time t, const char* layout) {
  // Without a zone the time is printed as UTC. Rounding down to seconds keeps %S from printing a
  // fraction.
  if (zone == nullptr) return date::format(layout, date::floor<std::chrono::seconds>(t));
  return date::format(layout, date::floor<std::chrono::seconds>(zone->to_local(t)));
}

}  // namespace

std::shared_ptr<ReportServiceImpl> NewReportServiceImpl(
    std::shared_ptr<const AnalyticsService> analytics,
    std::shared_ptr<const repository::OrganizationRepository> organizations,
    std::shared_ptr<const repository::OutletRepository> outlets, std::shared_ptr<const ReportFileClient> files) {
  return std::make_shared<ReportServiceImpl>(std::move(analytics), std::move(organizations), std::move(outlets),
                                             std::move(files));
}

Result<DailyReportFile> ReportServiceImpl::GenerateDailyTransactionPDF(const Context& ctx,
                                                                       const std::string& organization_text,
                                                                       const std::string& outlet_text,
                                                                       const std::optional<date::year_month_day>& day,
                                                                       const std::string& generated_by) const {
  auto org_id = util::ParseUUIDStrict(organization_text);
  if (!org_id) return std::unexpected(org_id.error().Wrap("invalid organization id"));
  auto outlet_id = util::ParseUUIDStrict(outlet_text);
  if (!outlet_id) return std::unexpected(outlet_id.error().Wrap("invalid outlet id"));

  auto org = organizationRepository_->GetByID(ctx, *org_id);
  if (!org) return std::unexpected(org.error().Wrap("organization not found"));
  auto outlet = outletRepository_->GetByID(ctx, *outlet_id);
  if (!outlet) return std::unexpected(outlet.error().Wrap("outlet not found"));
  // An outlet of another organization gives the same error as one that does not exist.
  if (outlet->OrganizationID != *org_id) return std::unexpected(Error(ErrRecordNotFound()).Wrap("outlet not found"));

  // The outlet's own zone, Jakarta when it names none, the server's when it cannot be loaded.
  const std::string zone_name = outlet->Timezone && !outlet->Timezone->empty() ? *outlet->Timezone : "Asia/Jakarta";
  const date::time_zone* zone = Zone(zone_name);
  if (zone == nullptr) zone = ServerZone();
  // Read once, so the default day, the print time and the file name all describe the same moment.
  const Time now = Now();
  date::local_days local_day;
  if (day) {
    local_day = date::local_days{*day};
  } else {
    // Without a requested day, the report covers the current date at the outlet: 18:30 UTC is
    // already 01:30 the next day in Jakarta, so that next day is used.
    local_day = zone ? date::floor<date::days>(zone->to_local(now))
                     : date::local_days{date::floor<date::days>(now).time_since_epoch()};
  }
  // Converts local midnight to UTC; in Jakarta that is 17:00 UTC the day before. Choosing the
  // earliest avoids an exception when a clock change makes midnight ambiguous or skips it.
  const Time start = zone ? Time(zone->to_sys(local_day, date::choose::earliest))
                          : Time(date::sys_days{local_day.time_since_epoch()});
  // One nanosecond short of 24 hours, so the end stays just before the instant 24 hours after
  // start.
  const Time end = start + std::chrono::nanoseconds(86399999999999LL);

  models::SalesAnalyticsRequest sales_req;
  sales_req.OrganizationID = *org_id;
  sales_req.OutletID = *outlet_id;
  sales_req.DateFrom = start;
  sales_req.DateTo = end;
  sales_req.GroupBy = "day";
  sales_req.SettledOnly = true;  // the same orders as the profit-and-loss figures
  auto sales = analyticsService_->GetSalesAnalytics(ctx, sales_req);
  if (!sales) return std::unexpected(sales.error().Wrap("get sales analytics"));

  models::ProfitLossAnalyticsRequest pl_req;
  // Copies the whole shared base of the sales request, so both queries keep the same period
  // settings. GroupBy is set separately.
  static_cast<models::AnalyticsPeriod&>(pl_req) = sales_req;
  pl_req.GroupBy = "day";
  auto pl = analyticsService_->GetProfitLossAnalytics(ctx, pl_req);
  if (!pl) return std::unexpected(pl.error().Wrap("get profit/loss analytics"));

  reportTemplateData data;
  data.OrganizationName = org->Name;
  data.OutletName = outlet->Name;
  data.ReportDate = InZone<std::chrono::seconds>(zone, start, "%d/%m/%Y");
  data.StartDate = InZone<std::chrono::seconds>(zone, start, "%d/%m/%Y %H:%M");
  data.EndDate = InZone<std::chrono::seconds>(zone, end, "%d/%m/%Y %H:%M");
  data.GeneratedBy = generated_by;
  // The print time follows the server's zone while the report period follows the outlet's, so the
  // two can show different hours.
  const date::time_zone* server_zone = ServerZone();
  data.PrintTime = InZone<std::chrono::seconds>(server_zone, now, "%d/%m/%Y %H:%M:%S");
  const auto& s = pl->summary;
  data.Summary.TotalTransactions = s.total_orders;
  // The item count and net sales come from the sales query and the other totals from the
  // profit-and-loss query, which is why both must cover the same orders.
  data.Summary.TotalItems = sales->summary.total_items;
  data.Summary.GrossSales = formatCurrency(s.total_revenue);
  data.Summary.Discount = formatCurrency(s.total_discount);
  data.Summary.Tax = formatCurrency(s.total_tax);
  data.Summary.NetSales = formatCurrency(sales->summary.net_sales);
  data.Summary.COGS = formatCurrency(s.total_cost);
  data.Summary.GrossProfit = formatCurrency(s.gross_profit);
  char margin[64];
  // Two decimals and no percent sign: 33.333 becomes "33.33".
  std::snprintf(margin, sizeof margin, "%.2f", s.gross_profit_margin);
  data.Summary.GrossMarginPercent = margin;
  for (const auto& p : pl->product_data) {
    // Values are matched to fields by position. The discount is a fixed zero for each product, so
    // net sales repeats the revenue.
    data.Items.push_back({p.product_name, p.quantity_sold, formatCurrency(p.revenue), formatCurrency(0),
                          formatCurrency(p.revenue), formatCurrency(p.cost), formatCurrency(p.gross_profit)});
  }

  auto pdf = renderTemplateToPDF((fs::path(templateDir_) / "daily_transaction.html").string(), data, options_);
  if (!pdf) return std::unexpected(pdf.error().Wrap("render pdf"));

  DailyReportFile file;
  // The day is the outlet's and the timestamp the server's. The timestamp goes down to the second,
  // so reports for the same day made in different seconds get different names.
  file.file_name = ReportFileName(outlet->Name, InZone<std::chrono::seconds>(zone, start, "%Y-%m-%d"),
                                  InZone<std::chrono::seconds>(server_zone, now, "%Y%m%d-%H%M%S"));
  const std::string name =
      Cat({"/reports/", util::ToString(*org_id), "/", util::ToString(*outlet_id), "/", file.file_name});
  // A service without a file client gets an error here instead of dereferencing a null pointer.
  if (!fileClient_) return Fail("upload pdf: no object-store client");
  auto uploaded = fileClient_->UploadFile(ctx, name, *pdf, "application/pdf");
  if (!uploaded) return std::unexpected(uploaded.error().Wrap("upload pdf"));
  file.url = std::move(*uploaded);
  return file;
}

}  // namespace pos::service
