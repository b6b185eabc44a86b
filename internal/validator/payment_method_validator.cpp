/*
 * Checks payment method requests in two passes. First Struct applies the rule set of that request,
 * and a failure there carries kCodeFieldRules with the error's own text. Then direct tests look
 * again at name, type, page and limit, with the fixed errors from constants and a code for missing
 * or out of range. Because the second pass runs only after the first has succeeded, a request that
 * breaks both is answered by the rules.
 */
#include "internal/validator/payment_method_validator.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/entities/payment_method_entity.hpp"

namespace pos::validator {
namespace {

using constants::kCodeFieldRules;
using constants::kCodeMissingValue;
using constants::kCodeOutOfRange;

// Joined behind a prefix in the constructor, as in required,oneof=cash card digital_wallet qr edc.
// The list must stay in step with IsPaymentMethodType, as a type has to satisfy both.
constexpr std::string_view kTypes = "oneof=cash card digital_wallet qr edc";

// Copies the message out of the error, so the result does not depend on its lifetime; the caller
// picks the code.
std::optional<CodedFailure> Refuse(const Error& err, std::string_view code) {
  return CodedFailure{err.message(), std::string(code)};
}

}  // namespace

// Create demands name and type, while update uses omitempty for the same members so that a partial
// body can pass. Processor is optional in both.
PaymentMethodValidatorImpl::PaymentMethodValidatorImpl(std::shared_ptr<const FieldValidator> validator)
    : validator_(std::move(validator)),
      createRules_(Rules<contract::CreatePaymentMethodRequest>("CreatePaymentMethodRequest")
                       .Field("Name", &contract::CreatePaymentMethodRequest::name, "required,min=1,max=100")
                       .Field("Type", &contract::CreatePaymentMethodRequest::type, "required," + std::string(kTypes))
                       .Field("Processor", &contract::CreatePaymentMethodRequest::processor, "omitempty,max=100")),
      updateRules_(Rules<contract::UpdatePaymentMethodRequest>("UpdatePaymentMethodRequest")
                       .Field("Name", &contract::UpdatePaymentMethodRequest::name, "omitempty,min=1,max=100")
                       .Field("Type", &contract::UpdatePaymentMethodRequest::type, "omitempty," + std::string(kTypes))
                       .Field("Processor", &contract::UpdatePaymentMethodRequest::processor, "omitempty,max=100")),
      listRules_(Rules<contract::ListPaymentMethodsRequest>("ListPaymentMethodsRequest")
                     .Field("Page", &contract::ListPaymentMethodsRequest::page, "min=1")
                     .Field("Limit", &contract::ListPaymentMethodsRequest::limit, "min=1,max=100")
                     .Field("Type", &contract::ListPaymentMethodsRequest::type, "omitempty," + std::string(kTypes))) {}

std::shared_ptr<PaymentMethodValidatorImpl> NewPaymentMethodValidator(std::shared_ptr<const FieldValidator> validator) {
  return std::make_shared<PaymentMethodValidatorImpl>(std::move(validator));
}

std::optional<CodedFailure> PaymentMethodValidatorImpl::ValidateCreatePaymentMethodRequest(
    const contract::CreatePaymentMethodRequest& r) const {
  if (auto st = validator_->Struct(r, createRules_); !st) return Refuse(st.error(), kCodeFieldRules);
  if (r.name.empty()) return Refuse(constants::ErrPaymentMethodNameRequired(), kCodeMissingValue);
  if (r.type.empty()) return Refuse(constants::ErrPaymentMethodTypeRequired(), kCodeMissingValue);
  // Reached only by a type that passed the oneof rule, so it answers when the entity's set is
  // narrower than kTypes.
  if (!entities::IsPaymentMethodType(r.type)) return Refuse(constants::ErrInvalidPaymentMethodType(), kCodeOutOfRange);
  return std::nullopt;
}

std::optional<CodedFailure> PaymentMethodValidatorImpl::ValidateUpdatePaymentMethodRequest(
    const contract::UpdatePaymentMethodRequest& r) const {
  if (auto st = validator_->Struct(r, updateRules_); !st) return Refuse(st.error(), kCodeFieldRules);
  // A missing name is left alone; only one that is present and empty is refused.
  if (r.name && r.name->empty()) return Refuse(constants::ErrPaymentMethodNameRequired(), kCodeMissingValue);
  if (r.type && r.type->empty()) return Refuse(constants::ErrPaymentMethodTypeRequired(), kCodeMissingValue);
  if (r.type && !entities::IsPaymentMethodType(*r.type)) {
    return Refuse(constants::ErrInvalidPaymentMethodType(), kCodeOutOfRange);
  }
  return std::nullopt;
}

std::optional<CodedFailure> PaymentMethodValidatorImpl::ValidateListPaymentMethodsRequest(
    const contract::ListPaymentMethodsRequest& r) const {
  if (auto st = validator_->Struct(r, listRules_); !st) return Refuse(st.error(), kCodeFieldRules);
  if (r.page <= 0) return Refuse(constants::ErrInvalidPageNumber(), kCodeOutOfRange);
  if (r.limit < 1 || r.limit > 100) return Refuse(constants::ErrInvalidLimit(), kCodeOutOfRange);
  // No type means no filter, so the test needs a given value.
  if (r.type && !entities::IsPaymentMethodType(*r.type)) {
    return Refuse(constants::ErrInvalidPaymentMethodType(), kCodeOutOfRange);
  }
  return std::nullopt;
}

}  // namespace pos::validator
