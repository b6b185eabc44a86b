/*
 * Translates HTTP requests about payment methods into service calls and passes each result to
 * Answer. Where a route has a path id it is checked first, then any body is bound and validated,
 * and only then is the service reached; the step that fails writes the refusal and the method
 * returns. The caller's organization comes from the request context and goes along with every
 * service call, either inside the request object or as its own argument.
 */
#include "internal/handler/payment_method_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/router/binding.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kCreate = "PaymentMethodHandler::CreatePaymentMethod";
constexpr std::string_view kGet = "PaymentMethodHandler::GetPaymentMethod";
constexpr std::string_view kList = "PaymentMethodHandler::ListPaymentMethods";
constexpr std::string_view kUpdate = "PaymentMethodHandler::UpdatePaymentMethod";
constexpr std::string_view kDelete = "PaymentMethodHandler::DeletePaymentMethod";
constexpr std::string_view kActive = "PaymentMethodHandler::GetActivePaymentMethodsByOrganization";

// Empty means the refusal has already been answered, so a caller must return without writing
// anything.
std::optional<util::UUID> MethodID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid payment method ID");
}

}  // namespace

std::shared_ptr<PaymentMethodHandler> NewPaymentMethodHandler(
    std::shared_ptr<const service::PaymentMethodService> service,
    std::shared_ptr<const validator::PaymentMethodValidator> validator) {
  return std::make_shared<PaymentMethodHandler>(std::move(service), std::move(validator));
}

void PaymentMethodHandler::CreatePaymentMethod(router::Context& c) const {
  auto req = router::BindJSON<contract::CreatePaymentMethodRequest>(c);
  if (!req) {
    // Creation answers with the binding error's own text, whereas UpdatePaymentMethod sends the
    // client a fixed message.
    return RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), kCreate, "request binding failed",
                        req.error());
  }
  if (auto f = paymentMethodValidator_->ValidateCreatePaymentMethodRequest(*req)) {
    Refuse(c, f->code, f->message, kCreate);
    return;
  }
  const auto info = appcontext::FromGinContext(c.Ctx());
  // The validator above saw the body as it was bound; organization and outlet are filled in after
  // it, from the caller, replacing anything held there. A validator rule on these two fields would
  // therefore not test the values passed to the service.
  req->organization_id = info.OrganizationID;
  req->outlet_id = info.OutletID;
  Answer(c, paymentMethodService_->CreatePaymentMethod(c.Ctx(), info, *req), kCreate,
         "Failed to create payment method from service");
}

void PaymentMethodHandler::GetPaymentMethod(router::Context& c) const {
  auto id = MethodID(c, kGet);
  if (!id) return;
  const auto info = appcontext::FromGinContext(c.Ctx());
  Answer(c, paymentMethodService_->GetPaymentMethodByID(c.Ctx(), *id, info.OrganizationID), kGet,
         "Failed to get payment method from service");
}

void PaymentMethodHandler::ListPaymentMethods(router::Context& c) const {
  if (RefusedQueryText(c, kList, constants::kCodeFieldRules)) return;
  contract::ListPaymentMethodsRequest req;
  req.organization_id = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  // With the default options an absent or non-numeric value keeps page 1 and limit 10, but no
  // bounds apply: limit=abc comes out as 10 and limit=500 as 500. Any range rule has to come from
  // the validator below or later.
  const auto paging = ReadPaging(c);
  req.page = paging.page;
  req.limit = paging.limit;
  req.search = router::QueryText(c, "search").value_or("");
  req.type = router::QueryText(c, "type");
  req.is_active = router::QueryBool(c, "is_active");
  if (auto f = paymentMethodValidator_->ValidateListPaymentMethodsRequest(req)) {
    // The validator gives only a code and a message, so the message is wrapped in an Error to fill
    // the last argument.
    return RefuseLogged(c, f->code, f->message, kList, "request validation failed", Error(f->message));
  }
  Answer(c, paymentMethodService_->ListPaymentMethods(c.Ctx(), req), kList,
         "Failed to list payment methods from service");
}

void PaymentMethodHandler::UpdatePaymentMethod(router::Context& c) const {
  auto id = MethodID(c, kUpdate);
  if (!id) return;
  auto req = router::BindJSON<contract::UpdatePaymentMethodRequest>(c);
  if (!req) {
    return RefuseLogged(c, constants::kCodeMissingValue, "Invalid request body", kUpdate, "request binding failed",
                        req.error());
  }
  if (auto f = paymentMethodValidator_->ValidateUpdatePaymentMethodRequest(*req)) {
    Refuse(c, f->code, f->message, kUpdate);
    return;
  }
  const auto info = appcontext::FromGinContext(c.Ctx());
  // The organization is a separate argument here, not a field of the request as in
  // CreatePaymentMethod.
  Answer(c, paymentMethodService_->UpdatePaymentMethod(c.Ctx(), *id, *req, info.OrganizationID), kUpdate,
         "Failed to update payment method from service");
}

void PaymentMethodHandler::DeletePaymentMethod(router::Context& c) const {
  auto id = MethodID(c, kDelete);
  if (!id) return;
  const auto info = appcontext::FromGinContext(c.Ctx());
  Answer(c, paymentMethodService_->DeletePaymentMethod(c.Ctx(), *id, info.OrganizationID), kDelete,
         "Failed to delete payment method from service");
}

void PaymentMethodHandler::GetActivePaymentMethodsByOrganization(router::Context& c) const {
  auto org = PathID(c, kActive, "Invalid organization ID", "organization_id");
  if (!org) return;
  const auto info = appcontext::FromGinContext(c.Ctx());
  // Two organizations go down: the one named in the path first, the caller's second. Keep that
  // order when changing the call.
  Answer(c, paymentMethodService_->GetActivePaymentMethodsByOrganization(c.Ctx(), *org, info.OrganizationID), kActive,
         "Failed to get active payment methods from service");
}

}  // namespace pos::handler
