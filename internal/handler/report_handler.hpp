#pragma once
// HTTP side of the daily transaction report: renders, stores and answers the PDF's URL.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/report_service.hpp"
#include "internal/service/user_service.hpp"

namespace pos::handler {

class ReportHandler {
 public:
  ReportHandler(std::shared_ptr<const service::ReportService> reports,
                std::shared_ptr<const service::UserService> users)
      : reportService_(std::move(reports)), userService_(std::move(users)) {}

  void GetDailyTransactionReportPDF(router::Context& c) const;

 private:
  std::shared_ptr<const service::ReportService> reportService_;
  std::shared_ptr<const service::UserService> userService_;
};

std::shared_ptr<ReportHandler> NewReportHandler(std::shared_ptr<const service::ReportService> reports,
                                                std::shared_ptr<const service::UserService> users);

// "YYYY-MM-DD" as a calendar day; anything else gives nothing.
std::optional<date::year_month_day> ParseReportDay(std::string_view text);

}  // namespace pos::handler
