#pragma once
// The daily transaction report of one outlet: figures from the analytics
// service, an HTML template filled and turned into a PDF by an outside
// converter, the PDF stored in the object store.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/client/file_client.hpp"
#include "internal/repository/organization_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/service/analytics_service.hpp"
#include "internal/util/date_include.hpp"

namespace pos::service {

// The object store: the PDF goes under its name, public-read.
using ReportFileClient = client::FileClient;

struct reportSummary {
  std::int64_t TotalTransactions = 0;
  std::int64_t TotalItems = 0;
  std::string GrossSales;
  std::string Discount;
  std::string Tax;
  std::string NetSales;
  std::string COGS;
  std::string GrossProfit;
  std::string GrossMarginPercent;
};

struct reportItem {
  std::string Name;
  std::int64_t Quantity = 0;
  std::string GrossSales;
  std::string Discount;
  std::string NetSales;
  std::string COGS;
  std::string GrossProfit;
};

struct reportTemplateData {
  std::string OrganizationName;
  std::string OutletName;
  std::string ReportDate;  // DD/MM/YYYY
  std::string StartDate;   // DD/MM/YYYY HH:MM
  std::string EndDate;
  std::string GeneratedBy;
  std::string PrintTime;  // DD/MM/YYYY HH:MM:SS, server time
  reportSummary Summary;
  std::vector<reportItem> Items;
};

// One outside converter: a program on the search path and its arguments for
// an HTML input and a PDF output path.
struct PdfConverter {
  std::string program;
  std::vector<std::string> (*args)(const std::string& html, const std::string& pdf);
};

struct RenderOptions {
  // Tried in this order; the first that succeeds ends the sequence.
  std::vector<PdfConverter> converters = DefaultConverters();
  // Each run is killed (with its process group) at its deadline, and all runs
  // together stay within the budget, well inside the server's 15 s write time-out.
  std::chrono::milliseconds per_run = std::chrono::seconds(6);
  std::chrono::milliseconds budget = std::chrono::seconds(12);

  static std::vector<PdfConverter> DefaultConverters();  // google-chrome, chromium, wkhtmltopdf
};

// Fills the template at template_path with data, converts it in a fresh
// "daily_report_*" temporary directory (removed on every way out) and gives the PDF's bytes.
Result<std::string> renderTemplateToPDF(const std::string& template_path, const reportTemplateData& data,
                                        const RenderOptions& options = {});

// "Rp " and the amount to the nearest whole number with "." between thousands.
std::string formatCurrency(double amount);
std::string addThousandsSep(std::string_view whole_number);

struct DailyReportFile {
  std::string url;
  std::string file_name;
};

class ReportService {
 public:
  virtual ~ReportService() = default;
  // day absent: today in the outlet's zone.
  virtual Result<DailyReportFile> GenerateDailyTransactionPDF(const Context& ctx, const std::string& organization_id,
                                                              const std::string& outlet_id,
                                                              const std::optional<date::year_month_day>& day,
                                                              const std::string& generated_by) const = 0;
};

class ReportServiceImpl final : public ReportService {
 public:
  ReportServiceImpl(std::shared_ptr<const AnalyticsService> analytics,
                    std::shared_ptr<const repository::OrganizationRepository> organizations,
                    std::shared_ptr<const repository::OutletRepository> outlets,
                    std::shared_ptr<const ReportFileClient> files, RenderOptions options = {},
                    std::string template_dir = "templates")
      : analyticsService_(std::move(analytics)),
        organizationRepository_(std::move(organizations)),
        outletRepository_(std::move(outlets)),
        fileClient_(std::move(files)),
        options_(std::move(options)),
        templateDir_(std::move(template_dir)) {}

  Result<DailyReportFile> GenerateDailyTransactionPDF(const Context& ctx, const std::string& organization_id,
                                                      const std::string& outlet_id,
                                                      const std::optional<date::year_month_day>& day,
                                                      const std::string& generated_by) const override;

 private:
  std::shared_ptr<const AnalyticsService> analyticsService_;
  std::shared_ptr<const repository::OrganizationRepository> organizationRepository_;
  std::shared_ptr<const repository::OutletRepository> outletRepository_;
  std::shared_ptr<const ReportFileClient> fileClient_;
  RenderOptions options_;
  std::string templateDir_;
};

std::shared_ptr<ReportServiceImpl> NewReportServiceImpl(
    std::shared_ptr<const AnalyticsService> analytics,
    std::shared_ptr<const repository::OrganizationRepository> organizations,
    std::shared_ptr<const repository::OutletRepository> outlets, std::shared_ptr<const ReportFileClient> files);

// The file name part of an outlet name: blank / \ : * ? " < > | each become "-".
std::string ReportNamePart(std::string_view outlet_name);

// "laporan-transaksi-harian-<outlet part>-<day>-<generated>.pdf", with the
// outlet part cut (between UTF-8 sequences) so that the whole name stays a key
// segment that every store can name (client::kMaxKeySegmentBytes).
std::string ReportFileName(std::string_view outlet_name, std::string_view day, std::string_view generated);

}  // namespace pos::service
