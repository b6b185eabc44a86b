/*
 * Declares the payment method operations as an interface with one final implementation over a
 * shared processor, along with the error codes the answers carry. Callers get no Result to test:
 * success and failure both come back as a Response. The caller's organization reaches create
 * through ContextInfo, while the calls that address one method by id take an organization as a
 * separate argument.
 */
#pragma once
// Payment method requests to internal records and back; every answer is a
// ready envelope with the service's own error codes.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/payment_method_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/processor/payment_method_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

// These strings go out in error answers, so changing one changes what clients receive. inline
// constexpr lets the sources that include this header share a single definition.
inline constexpr std::string_view kPaymentMethodCreateError = "PAYMENT_METHOD_CREATE_ERROR";
inline constexpr std::string_view kPaymentMethodNotFound = "PAYMENT_METHOD_NOT_FOUND";
// Used by both ListPaymentMethods and GetActivePaymentMethodsByOrganization.
inline constexpr std::string_view kPaymentMethodListError = "PAYMENT_METHOD_LIST_ERROR";
inline constexpr std::string_view kPaymentMethodUpdateError = "PAYMENT_METHOD_UPDATE_ERROR";
inline constexpr std::string_view kPaymentMethodDeleteError = "PAYMENT_METHOD_DELETE_ERROR";

class PaymentMethodService {
 public:
  virtual ~PaymentMethodService() = default;
  // info supplies the organization when the one in the request is nil.
  virtual contract::Response CreatePaymentMethod(const Context& ctx, const appcontext::ContextInfo& info,
                                                 const contract::CreatePaymentMethodRequest& req) const = 0;
  virtual contract::Response GetPaymentMethodByID(const Context& ctx, const UUID& id,
                                                  const UUID& organization_id) const = 0;
  virtual contract::Response ListPaymentMethods(const Context& ctx,
                                                const contract::ListPaymentMethodsRequest& req) const = 0;
  // Here the request sits between the two UUIDs. In the get and delete calls they are neighbours,
  // id first, and a swap would still compile.
  virtual contract::Response UpdatePaymentMethod(const Context& ctx, const UUID& id,
                                                 const contract::UpdatePaymentMethodRequest& req,
                                                 const UUID& organization_id) const = 0;
  virtual contract::Response DeletePaymentMethod(const Context& ctx, const UUID& id,
                                                 const UUID& organization_id) const = 0;
  // Takes two organizations: the one whose methods are wanted, then the caller's own. Both are
  // passed to the processor in this order.
  virtual contract::Response GetActivePaymentMethodsByOrganization(const Context& ctx, const UUID& organization_id,
                                                                   const UUID& caller_organization_id) const = 0;
};

class PaymentMethodServiceImpl final : public PaymentMethodService {
 public:
  // Takes the pointer by value and moves it into the member, which saves a change of the reference
  // count.
  explicit PaymentMethodServiceImpl(std::shared_ptr<const processor::PaymentMethodProcessor> processor)
      : paymentMethodProcessor_(std::move(processor)) {}

  contract::Response CreatePaymentMethod(const Context& ctx, const appcontext::ContextInfo& info,
                                         const contract::CreatePaymentMethodRequest& req) const override;
  contract::Response GetPaymentMethodByID(const Context& ctx, const UUID& id,
                                          const UUID& organization_id) const override;
  contract::Response ListPaymentMethods(const Context& ctx,
                                        const contract::ListPaymentMethodsRequest& req) const override;
  contract::Response UpdatePaymentMethod(const Context& ctx, const UUID& id,
                                         const contract::UpdatePaymentMethodRequest& req,
                                         const UUID& organization_id) const override;
  contract::Response DeletePaymentMethod(const Context& ctx, const UUID& id,
                                         const UUID& organization_id) const override;
  contract::Response GetActivePaymentMethodsByOrganization(const Context& ctx, const UUID& organization_id,
                                                           const UUID& caller_organization_id) const override;

 private:
  // Must not be null, since the methods dereference it unchecked. Shared ownership keeps the
  // processor alive as long as this service.
  std::shared_ptr<const processor::PaymentMethodProcessor> paymentMethodProcessor_;
};

std::shared_ptr<PaymentMethodServiceImpl> NewPaymentMethodService(
    std::shared_ptr<const processor::PaymentMethodProcessor> processor);

}  // namespace pos::service
