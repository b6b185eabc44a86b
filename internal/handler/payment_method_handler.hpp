/*
 * Declares the request-facing class for payment methods, built from a service that does the work
 * and a validator that checks decoded input. Both are shared pointers to const, and the operations
 * are const as well, so a handler keeps no state between requests. Results leave through the
 * context, since nothing is returned.
 */
#pragma once
// HTTP side of the payment method routes; the service answers ready envelopes.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/payment_method_service.hpp"
#include "internal/validator/payment_method_validator.hpp"

namespace pos::handler {

class PaymentMethodHandler {
 public:
  PaymentMethodHandler(std::shared_ptr<const service::PaymentMethodService> service,
                       std::shared_ptr<const validator::PaymentMethodValidator> validator)
      : paymentMethodService_(std::move(service)), paymentMethodValidator_(std::move(validator)) {}

  void CreatePaymentMethod(router::Context& c) const;
  void GetPaymentMethod(router::Context& c) const;
  void ListPaymentMethods(router::Context& c) const;
  void UpdatePaymentMethod(router::Context& c) const;
  void DeletePaymentMethod(router::Context& c) const;
  // Takes its organization from the path in addition to the caller's own.
  void GetActivePaymentMethodsByOrganization(router::Context& c) const;

 private:
  // Set once in the constructor and dereferenced without a null check, so both pointers must be
  // valid.
  std::shared_ptr<const service::PaymentMethodService> paymentMethodService_;
  std::shared_ptr<const validator::PaymentMethodValidator> paymentMethodValidator_;
};

std::shared_ptr<PaymentMethodHandler> NewPaymentMethodHandler(
    std::shared_ptr<const service::PaymentMethodService> service,
    std::shared_ptr<const validator::PaymentMethodValidator> validator);

}  // namespace pos::handler
