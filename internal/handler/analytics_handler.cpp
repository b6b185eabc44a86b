/*
 * Turns analytics queries into service calls and writes the outcome as JSON. Each route fills a
 * request through BindPeriod, adds its own keys, converts it to the service's model and hands the
 * result to Answer. Anything wrong with the query is answered as "invalid_request" before the
 * service is called, while a failure of the service itself becomes "internal_error". The handler
 * keeps no state between requests besides the shared service pointer.
 */
#include "internal/handler/analytics_handler.hpp"

#include "internal/handler/handler_util.hpp"
#include "internal/router/binding.hpp"
#include "internal/transformer/analytics_transformer.hpp"
#include "internal/util/response.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kInvalidRequest = "invalid_request";
constexpr std::string_view kInternalError = "internal_error";

// The analytics answers name the handler operation as the failing entity and log nothing.
void Fails(router::Context& c, std::string_view code, std::string_view op, const std::string& cause) {
  // The cause goes into the answer word for word, so the client reads the text of the error passed
  // in here.
  util::HandleResponse(c, contract::BuildErrorResponse(std::string(code), std::string(op), cause), op);
}

// Reads the keys every analytics query shares; each route reads its own keys
// besides and ignores all others. The organization is always the caller's. The
// outlet is the caller's unless keep_outlet; a caller without one covers every
// outlet of the organization.
Status BindPeriod(router::Context& c, contract::AnalyticsQuery& q, bool keep_outlet) {
  if (auto st = router::CheckQueryText(c); !st) return st;
  // Parsed ahead of the scope decision, so a malformed outlet_id is refused on every route, even
  // where its value is then dropped.
  auto outlet = router::QueryUUID(c, "outlet_id");
  if (!outlet) return std::unexpected(outlet.error());
  // An absent date is passed on as an empty text, not refused here, so later steps must cope with
  // "".
  q.date_from = router::QueryText(c, "date_from").value_or("");
  q.date_to = router::QueryText(c, "date_to").value_or("");
  const auto info = appcontext::FromGinContext(c.Ctx());
  q.organization_id = info.OrganizationID;
  // With keep_outlet the query decides alone. Otherwise a caller assigned to outlet A who asks for
  // outlet B still gets A, and a caller with a nil outlet gets the whole organization even when
  // naming one.
  if (keep_outlet) {
    q.outlet_id = *outlet;
  } else if (!info.OutletID.is_nil()) {
    q.outlet_id = info.OutletID;
  } else {
    // Clears the filter explicitly, so the request carries no outlet whatever it held before.
    q.outlet_id.reset();
  }
  return Ok();
}

// Only an absent key turns into "day"; a given value is passed on without being checked here.
std::string GroupBy(router::Context& c) { return router::QueryText(c, "group_by").value_or("day"); }

template <class R>
void Answer(router::Context& c, std::string_view op, const Result<R>& res) {
  // Must be tested before the dereference below, because a failed result holds no value to
  // convert.
  if (!res) {
    Fails(c, kInternalError, op, res.error().message());
    return;
  }
  Succeed(c, contract::ToJson(*res), op);
}

}  // namespace

std::shared_ptr<AnalyticsHandler> NewAnalyticsHandler(std::shared_ptr<const service::AnalyticsService> service) {
  return std::make_shared<AnalyticsHandler>(std::move(service));
}

void AnalyticsHandler::GetPaymentMethodAnalytics(router::Context& c) const {
  constexpr std::string_view op = "AnalyticsHandler::GetPaymentMethodAnalytics";
  contract::PaymentMethodAnalyticsRequest req;
  // Only this route's request names an organization: a malformed one is refused, any one gives way to the caller's.
  if (auto org = router::QueryUUID(c, "organization_id"); !org) return Fails(c, kInvalidRequest, op, org.error().message());
  // The request binds to the shared AnalyticsQuery base by reference, so the common keys land
  // directly in the route's own request type.
  if (auto st = BindPeriod(c, req, false); !st) return Fails(c, kInvalidRequest, op, st.error().message());
  req.group_by = GroupBy(c);
  auto res = analyticsService_->GetPaymentMethodAnalytics(c.Ctx(),
                                                          transformer::PaymentMethodAnalyticsContractToModel(req));
  // The transformer runs on success only and its output replaces the result in place. A failure
  // passes through untouched, and Answer deals with both outcomes.
  if (res) res = transformer::PaymentMethodAnalyticsModelToContract(*res);
  Answer(c, op, res);
}

void AnalyticsHandler::GetSalesAnalytics(router::Context& c) const {
  constexpr std::string_view op = "AnalyticsHandler::GetSalesAnalytics";
  contract::SalesAnalyticsRequest req;
  if (auto st = BindPeriod(c, req, false); !st) return Fails(c, kInvalidRequest, op, st.error().message());
  req.group_by = GroupBy(c);
  auto res = analyticsService_->GetSalesAnalytics(c.Ctx(), transformer::SalesAnalyticsContractToModel(req));
  if (res) res = transformer::SalesAnalyticsModelToContract(*res);
  Answer(c, op, res);
}

void AnalyticsHandler::GetProductAnalytics(router::Context& c) const {
  constexpr std::string_view op = "AnalyticsHandler::GetProductAnalytics";
  contract::ProductAnalyticsRequest req;
  if (auto st = BindPeriod(c, req, false); !st) return Fails(c, kInvalidRequest, op, st.error().message());
  // Without a limit the route asks for 10 products. A failed parse is refused and does not fall
  // back to that default.
  auto limit = router::QueryInt(c, "limit", 10);
  if (!limit) return Fails(c, kInvalidRequest, op, limit.error().message());
  req.limit = *limit;
  // The service's result is answered directly here, with no transformer step in between.
  Answer(c, op, analyticsService_->GetProductAnalytics(c.Ctx(), transformer::ProductAnalyticsContractToModel(req)));
}

void AnalyticsHandler::GetProductAnalyticsPerCategory(router::Context& c) const {
  constexpr std::string_view op = "AnalyticsHandler::GetProductAnalyticsPerCategory";
  contract::ProductAnalyticsPerCategoryRequest req;
  if (auto st = BindPeriod(c, req, false); !st) return Fails(c, kInvalidRequest, op, st.error().message());
  Answer(c, op,
         analyticsService_->GetProductAnalyticsPerCategory(
             c.Ctx(), transformer::ProductAnalyticsPerCategoryContractToModel(req)));
}

void AnalyticsHandler::GetDashboardAnalytics(router::Context& c) const {
  constexpr std::string_view op = "AnalyticsHandler::GetDashboardAnalytics";
  contract::DashboardAnalyticsRequest req;
  if (auto st = BindPeriod(c, req, false); !st) return Fails(c, kInvalidRequest, op, st.error().message());
  auto res = analyticsService_->GetDashboardAnalytics(c.Ctx(), transformer::DashboardAnalyticsContractToModel(req));
  if (res) res = transformer::DashboardAnalyticsModelToContract(*res);
  Answer(c, op, res);
}

void AnalyticsHandler::GetProfitLossAnalytics(router::Context& c) const {
  constexpr std::string_view op = "AnalyticsHandler::GetProfitLossAnalytics";
  contract::ProfitLossAnalyticsRequest req;
  // Passing true makes this the one route where the outlet_id of the query counts and the caller's
  // own outlet does not.
  if (auto st = BindPeriod(c, req, true); !st) return Fails(c, kInvalidRequest, op, st.error().message());
  req.group_by = GroupBy(c);
  // This conversion can fail, unlike those of the other routes. It is checked before the service
  // call so that the client sees a refused request and not an internal error.
  auto model = transformer::ProfitLossAnalyticsContractToModel(req);
  if (!model) return Fails(c, kInvalidRequest, op, model.error().message());
  auto res = analyticsService_->GetProfitLossAnalytics(c.Ctx(), *model);
  if (res) res = transformer::ProfitLossAnalyticsModelToContract(*res);
  Answer(c, op, res);
}

}  // namespace pos::handler
