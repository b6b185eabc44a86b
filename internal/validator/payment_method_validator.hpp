/*
 * Separates the payment method checks into an interface and an implementation that owns one rule
 * set for each request. Requests come by reference, so unlike the organization checks there is no
 * null case to answer. An empty optional means the request passed.
 */
#pragma once
// Checks of the payment method bodies and list query; each answers the first
// failure with its text and code.
#include <memory>
#include <optional>

#include "internal/contract/payment_method_contract.hpp"
#include "internal/validator/field_validator.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::validator {

class PaymentMethodValidator {
 public:
  virtual ~PaymentMethodValidator() = default;
  virtual std::optional<CodedFailure> ValidateCreatePaymentMethodRequest(
      const contract::CreatePaymentMethodRequest& req) const = 0;
  virtual std::optional<CodedFailure> ValidateUpdatePaymentMethodRequest(
      const contract::UpdatePaymentMethodRequest& req) const = 0;
  virtual std::optional<CodedFailure> ValidateListPaymentMethodsRequest(
      const contract::ListPaymentMethodsRequest& req) const = 0;
};

class PaymentMethodValidatorImpl final : public PaymentMethodValidator {
 public:
  // Takes a share in the validator and must not get null, because each check starts by calling it.
  explicit PaymentMethodValidatorImpl(std::shared_ptr<const FieldValidator> validator);
  std::optional<CodedFailure> ValidateCreatePaymentMethodRequest(
      const contract::CreatePaymentMethodRequest& req) const override;
  std::optional<CodedFailure> ValidateUpdatePaymentMethodRequest(
      const contract::UpdatePaymentMethodRequest& req) const override;
  std::optional<CodedFailure> ValidateListPaymentMethodsRequest(
      const contract::ListPaymentMethodsRequest& req) const override;

 private:
  // Const and shared, so other validators may use the same object.
  std::shared_ptr<const FieldValidator> validator_;
  // The rule sets are built in the constructor and stay unchanged while the checks read them.
  Rules<contract::CreatePaymentMethodRequest> createRules_;
  Rules<contract::UpdatePaymentMethodRequest> updateRules_;
  Rules<contract::ListPaymentMethodsRequest> listRules_;
};

std::shared_ptr<PaymentMethodValidatorImpl> NewPaymentMethodValidator(std::shared_ptr<const FieldValidator> validator);

}  // namespace pos::validator
