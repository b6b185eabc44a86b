/*
 * Produces the daily transaction report for an outlet and answers with the file's URL and name.
 * The method collects an optional day and a display name for the caller, then lets the report
 * service generate the PDF. Neither a bad date nor a failed user lookup stops the request; just a
 * failed generation does.
 */
#include "internal/handler/report_handler.hpp"

#include "internal/handler/handler_util.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/response.hpp"

namespace pos::handler {

std::shared_ptr<ReportHandler> NewReportHandler(std::shared_ptr<const service::ReportService> reports,
                                                std::shared_ptr<const service::UserService> users) {
  return std::make_shared<ReportHandler>(std::move(reports), std::move(users));
}

std::optional<date::year_month_day> ParseReportDay(std::string_view t) {
  // The length and both dashes are checked first, which also keeps the fixed indexes below within
  // the text.
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  int v[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, widths[3] = {4, 2, 2};
  for (int k = 0; k < 3; ++k) {
    for (std::size_t i = starts[k]; i < starts[k] + widths[k]; ++i) {
      // Accepting digits alone rules out signs and spaces that a general number parser might let
      // through.
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v[k] = v[k] * 10 + (t[i] - '0');
    }
  }
  const date::year_month_day ymd{date::year{v[0]}, date::month{static_cast<unsigned>(v[1])},
                                 date::day{static_cast<unsigned>(v[2])}};
  // Catches well-formed but impossible days: "2023-02-30" gives 2023, 2 and 30, and is rejected
  // here because February has no 30th.
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

void ReportHandler::GetDailyTransactionReportPDF(router::Context& c) const {
  constexpr std::string_view op = "ReportHandler::GetDailyTransactionReportPDF";
  const auto info = appcontext::FromGinContext(c.Ctx());
  const std::string outlet(c.Param("outlet_id"));
  std::optional<date::year_month_day> day;
  // A date that does not parse leaves the day empty, exactly as if none had been sent.
  if (auto text = router::QueryText(c, "date")) day = ParseReportDay(*text);

  // The user ID is the fallback text, replaced by the name when the lookup succeeds.
  std::string generated_by = util::ToString(info.UserID);
  if (auto user = userService_->GetUserByID(c.Ctx(), info.UserID)) generated_by = user->Name;

  auto file = reportService_->GenerateDailyTransactionPDF(c.Ctx(), util::ToString(info.OrganizationID), outlet, day,
                                                          generated_by);
  if (!file) {
    util::HandleResponse(c, contract::BuildErrorResponse("internal_error", std::string(op), file.error().message()),
                         op);
    return;
  }
  Succeed(c, contract::Json{{"url", file->url}, {"file_name", file->file_name}}, op);
}

}  // namespace pos::handler
