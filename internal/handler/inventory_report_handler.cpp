/*
 * Serves the inventory report of one outlet, as a summary or as filtered details. Both routes take
 * the outlet from the path and the organization from the caller's context, then hand the service's
 * result to AnswerResult, which sends its JSON or logs and answers the failure. They read dates
 * differently: the summary takes each end by itself as a UTC day, while the details need both ends
 * to parse together as a range of Jakarta days.
 */
#include "internal/handler/inventory_report_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/report_handler.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/date_include.hpp"
#include "internal/util/date_util.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kSummary = "InventoryHandler::GetInventoryReportSummary";
constexpr std::string_view kDetails = "InventoryHandler::GetInventoryReportDetails";

// "YYYY-MM-DD" as midnight UTC of that day; anything else gives nothing.
std::optional<Time> UtcDay(router::Context& c, std::string_view key) {
  auto text = router::QueryText(c, key);
  // A missing day and an unreadable one look the same to the caller of this method: the summary
  // passes no bound for that end and goes on.
  if (!text) return std::nullopt;
  auto day = ParseReportDay(*text);
  if (!day) return std::nullopt;
  return Time(date::sys_days(*day));
}

}  // namespace

std::shared_ptr<InventoryReportHandler> NewInventoryReportHandler(
    std::shared_ptr<const service::InventoryReportService> service) {
  return std::make_shared<InventoryReportHandler>(std::move(service));
}

void InventoryReportHandler::GetInventoryReportSummary(router::Context& c) const {
  auto outlet_id = PathID(c, kSummary, "Invalid outlet ID", "outlet_id");
  if (!outlet_id) return;
  const auto from = UtcDay(c, "date_from");
  // Not const because it is moved forward below: a date_to naming the 5th starts as 00:00:00 UTC
  // on the 5th and ends as 23:59:59.999999999 on the same day.
  auto to = UtcDay(c, "date_to");
  // The last named day counts to its end, not only its first instant.
  if (to) *to += std::chrono::days(1) - std::chrono::nanoseconds(1);
  const auto info = appcontext::FromGinContext(c.Ctx());
  AnswerResult(c, reportService_->GetInventoryReportSummary(c.Ctx(), *outlet_id, info.OrganizationID, from, to),
               kSummary, FailureAnswer(constants::kCodeInternal, "Failed to get inventory report summary from service"));
}

void InventoryReportHandler::GetInventoryReportDetails(router::Context& c) const {
  // Keeps the logged line apart from the text sent out: an empty outlet is logged as "Missing
  // outlet_id parameter" but answered as "outlet_id is required".
  auto refuse = [&](std::string_view code, std::string_view cause, std::string_view line) {
    logger::FromContext(c.Ctx()).Error(std::string(kDetails) + " -> " + std::string(line));
    Refuse(c, code, std::string(cause), kDetails);
  };
  // Tested ahead of PathID, which has a single answer for whatever does not parse, so that an
  // empty parameter gets the missing-value code instead of the invalid-value one.
  if (c.Param("outlet_id").empty()) {
    refuse(constants::kCodeMissingValue, "outlet_id is required", "Missing outlet_id parameter");
    return;
  }
  auto outlet_id = PathID(c, kDetails, "Invalid outlet ID", "outlet_id");
  if (!outlet_id) return;

  if (RefusedQueryText(c, kDetails)) return;
  models::InventoryReportFilter filter;
  filter.OutletID = *outlet_id;
  if (auto text = router::QueryText(c, "category_id")) {
    filter.CategoryID = util::ParseUUID(*text);
    // A category that does not parse is refused, unlike in ListInventory, where it is ignored.
    if (!filter.CategoryID) {
      refuse(constants::kCodeInvalidValue, "Invalid category ID", "Invalid category ID");
      return;
    }
  }
  filter.ShowLowStock = router::QueryBool(c, "show_low_stock");
  filter.ShowZeroStock = router::QueryBool(c, "show_zero_stock");
  filter.Search = router::QueryText(c, "search");
  // A missing limit reads as 0 and fails the test, as do limit=0, limit=-5 and text that is not a
  // number. In these cases filter.Limit keeps its initial value.
  if (auto limit = router::QueryInt(c, "limit", 0); limit && *limit > 0) filter.Limit = *limit;
  // The default is -1 because 0 is a real offset: a missing key must fail the test, while offset=0
  // must be stored.
  if (auto offset = router::QueryInt(c, "offset", -1); offset && *offset >= 0) filter.Offset = *offset;
  // One range of Jakarta days; when either end does not parse, no bound at all.
  const auto from = router::QueryText(c, "date_from").value_or("");
  const auto to = router::QueryText(c, "date_to").value_or("");
  if (auto range = util::ParseDateRangeToJakartaTime(from, to)) {
    filter.DateFrom = range->first;
    filter.DateTo = range->second;
  }

  const auto info = appcontext::FromGinContext(c.Ctx());
  AnswerResult(c, reportService_->GetInventoryReportDetails(c.Ctx(), filter, info.OrganizationID), kDetails,
               FailureAnswer(constants::kCodeInternal, "Failed to get inventory report details from service"));
}

}  // namespace pos::handler
