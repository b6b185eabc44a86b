/*
 * Serves the list, get and update requests for outlets. Each method turns the request into an id
 * or a contract object, stops as soon as a step has answered a refusal, and otherwise hands the
 * service's result to Answer under its operation name. The organization comes from the request
 * context, not from the client's input, and goes with all three service calls.
 */
#include "internal/handler/outlet_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/response.hpp"
#include "internal/util/uuid.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kList = "OutletHandler::ListOutlets";
constexpr std::string_view kGet = "OutletHandler::GetOutlet";
constexpr std::string_view kUpdate = "OutletHandler::UpdateOutlet";

std::optional<util::UUID> OutletID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid outlet ID");
}

}  // namespace

std::shared_ptr<OutletHandler> NewOutletHandler(std::shared_ptr<const service::OutletService> service,
                                                std::shared_ptr<const validator::OutletValidator> validator) {
  return std::make_shared<OutletHandler>(std::move(service), std::move(validator));
}

void OutletHandler::ListOutlets(router::Context& c) const {
  // True means the refusal has already been answered, so returning at once keeps a second body
  // from being written.
  if (RefusedQueryText(c, kList)) return;
  contract::ListOutletsRequest req;
  req.organization_id = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  req.page = router::QueryIntOr(c, "page", 1);
  req.limit = router::QueryIntOr(c, "limit", 10);
  req.business_type = router::QueryText(c, "business_type");
  if (auto f = outletValidator_->ValidateListOutletsRequest(req)) {
    logger::FromContext(c.Ctx()).Error(std::string(kList) + " -> request validation failed");
    Refuse(c, f->code, f->message, kList);
    return;
  }
  Answer(c, outletService_->ListOutlets(c.Ctx(), req), kList, "Failed to list outlets from service");
}

void OutletHandler::GetOutlet(router::Context& c) const {
  auto id = OutletID(c, kGet);
  if (!id) return;
  const auto info = appcontext::FromGinContext(c.Ctx());
  // Organization first, then outlet; the payment method service takes its pair the other way
  // round.
  Answer(c, outletService_->GetOutletByID(c.Ctx(), info.OrganizationID, *id), kGet,
         "Failed to get outlet from service");
}

void OutletHandler::UpdateOutlet(router::Context& c) const {
  auto id = OutletID(c, kUpdate);
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateOutletRequest>(c);
  if (!req) {
    // An unreadable body gets kCodeInvalidValue here, while the payment method, product, table and
    // user handlers use kCodeMissingValue for the same case.
    return RefuseLogged(c, constants::kCodeInvalidValue, "Invalid request body", kUpdate, "Failed to bind JSON",
                        req.error());
  }
  // Overwrites whatever organization binding left there, and does so before validation, so the
  // check sees the value the service will get.
  req->organization_id = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  if (auto f = outletValidator_->ValidateUpdateOutletRequest(*req)) {
    logger::FromContext(c.Ctx()).Error(std::string(kUpdate) + " -> request validation failed");
    Refuse(c, f->code, f->message, kUpdate);
    return;
  }
  Answer(c, outletService_->UpdateOutlet(c.Ctx(), *id, *req), kUpdate, "Failed to update outlet from service");
}

}  // namespace pos::handler
