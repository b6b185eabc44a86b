/*
 * Maps payment method requests to models where there is a body, calls the processor and wraps the
 * outcome. Calls that yield one payment method end in One, which picks the error or the success
 * envelope; the list and delete calls test their results themselves and share Failure with it.
 * Each call supplies an error code for its kind of operation, so the code tells what was attempted
 * while the message tells why it failed.
 */
#include "internal/service/payment_method_service.hpp"

#include "internal/mappers/payment_method_mapper.hpp"

namespace pos::service {
namespace {

// The codes are string_views, which don't convert to std::string implicitly, hence the explicit
// copy.
contract::Response Failure(std::string_view code, const Error& err) {
  return contract::BuildErrorResponse(std::string(code), "payment_method", err.message());
}

// Takes the whole Result so that a processor call can be passed straight in; *m is read only after
// the error branch has returned.
contract::Response One(const Result<models::PaymentMethodResponse>& m, std::string_view failure_code) {
  if (!m) return Failure(failure_code, m.error());
  return contract::BuildSuccessResponse(mappers::PaymentMethodModelToContract(*m).ToJson());
}

}  // namespace

std::shared_ptr<PaymentMethodServiceImpl> NewPaymentMethodService(
    std::shared_ptr<const processor::PaymentMethodProcessor> processor) {
  return std::make_shared<PaymentMethodServiceImpl>(std::move(processor));
}

contract::Response PaymentMethodServiceImpl::CreatePaymentMethod(const Context& ctx,
                                                                 const appcontext::ContextInfo& info,
                                                                 const contract::CreatePaymentMethodRequest& req) const {
  auto model = mappers::CreatePaymentMethodRequestToModel(req);
  // A nil id means the request named no organization, and the caller's own is filled in. This has
  // to happen before the processor gets the model.
  if (model.organization_id.is_nil()) model.organization_id = info.OrganizationID;
  return One(paymentMethodProcessor_->CreatePaymentMethod(ctx, model), kPaymentMethodCreateError);
}

contract::Response PaymentMethodServiceImpl::GetPaymentMethodByID(const Context& ctx, const UUID& id,
                                                                  const UUID& organization_id) const {
  // A failed lookup of whatever cause carries the not-found code; the error's own text goes into
  // the message.
  return One(paymentMethodProcessor_->GetPaymentMethodByID(ctx, id, organization_id), kPaymentMethodNotFound);
}

contract::Response PaymentMethodServiceImpl::ListPaymentMethods(const Context& ctx,
                                                                const contract::ListPaymentMethodsRequest& req) const {
  auto list = paymentMethodProcessor_->ListPaymentMethods(ctx, mappers::ListPaymentMethodsRequestToModel(req));
  if (!list) return Failure(kPaymentMethodListError, list.error());
  return contract::BuildSuccessResponse(mappers::ListPaymentMethodsModelToContract(*list).ToJson());
}

contract::Response PaymentMethodServiceImpl::UpdatePaymentMethod(const Context& ctx, const UUID& id,
                                                                 const contract::UpdatePaymentMethodRequest& req,
                                                                 const UUID& organization_id) const {
  return One(paymentMethodProcessor_->UpdatePaymentMethod(ctx, id, mappers::UpdatePaymentMethodRequestToModel(req),
                                                          organization_id),
             kPaymentMethodUpdateError);
}

contract::Response PaymentMethodServiceImpl::DeletePaymentMethod(const Context& ctx, const UUID& id,
                                                                 const UUID& organization_id) const {
  // The processor returns just a status, so a fixed message serves as the payload.
  if (auto st = paymentMethodProcessor_->DeletePaymentMethod(ctx, id, organization_id); !st) {
    return Failure(kPaymentMethodDeleteError, st.error());
  }
  return contract::BuildSuccessResponse(contract::Json{{"message", "Payment method deleted successfully"}});
}

contract::Response PaymentMethodServiceImpl::GetActivePaymentMethodsByOrganization(
    const Context& ctx, const UUID& organization_id, const UUID& caller_organization_id) const {
  auto rows = paymentMethodProcessor_->GetActivePaymentMethodsByOrganization(ctx, organization_id,
                                                                             caller_organization_id);
  if (!rows) return Failure(kPaymentMethodListError, rows.error());
  // Starting from an explicit array makes an organization without active methods answer with an
  // empty list.
  contract::Json list = contract::Json::array();
  for (const auto& m : *rows) list.push_back(mappers::PaymentMethodModelToContract(m).ToJson());
  return contract::BuildSuccessResponse(std::move(list));
}

}  // namespace pos::service
