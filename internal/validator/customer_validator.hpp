/*
 * Declares the customer checks and their refusal codes, with an implementation that keeps its rule
 * sets and a shared field validator between calls.
 */
#pragma once
// Checks of the customer bodies and list query, with the customer codes. The
// checks also normalise: trimmed (and lower-cased e-mail) values replace the
// request's, and those are the ones stored.
#include <memory>
#include <optional>

#include "internal/contract/customer_contract.hpp"
#include "internal/validator/field_validator.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::validator {

// Given for a failure in the declarative field rules, whichever field it was; the codes below
// belong to checks made after those rules pass.
inline constexpr std::string_view kCustomerValidationError = "VALIDATION_ERROR";
inline constexpr std::string_view kCustomerInvalidName = "INVALID_NAME";
inline constexpr std::string_view kCustomerInvalidEmail = "INVALID_EMAIL";
inline constexpr std::string_view kCustomerInvalidPhone = "INVALID_PHONE";
inline constexpr std::string_view kCustomerInvalidAddress = "INVALID_ADDRESS";
// Returned when an update carries none of name, email, phone, address or is_active.
inline constexpr std::string_view kCustomerMissingFields = "MISSING_FIELDS";
inline constexpr std::string_view kCustomerInvalidSearch = "INVALID_SEARCH";
inline constexpr std::string_view kCustomerInvalidSortField = "INVALID_SORT_FIELD";
inline constexpr std::string_view kCustomerInvalidSortOrder = "INVALID_SORT_ORDER";

class CustomerValidator {
 public:
  virtual ~CustomerValidator() = default;
  // Takes a mutable reference because the text is trimmed in place; callers must go on with this
  // same object to get the rewritten values. An empty result means accepted.
  virtual std::optional<CodedFailure> ValidateCreateCustomerRequest(contract::CreateCustomerRequest& req) const = 0;
  virtual std::optional<CodedFailure> ValidateUpdateCustomerRequest(contract::UpdateCustomerRequest& req) const = 0;
  virtual std::optional<CodedFailure> ValidateListCustomersRequest(contract::ListCustomersRequest& req) const = 0;
  // const here, since this check only reads the request.
  virtual std::optional<CodedFailure> ValidateSetDefaultCustomerRequest(
      const contract::SetDefaultCustomerRequest& req) const = 0;
};

class CustomerValidatorImpl final : public CustomerValidator {
 public:
  // validator must not be null: each check dereferences it without a test.
  explicit CustomerValidatorImpl(std::shared_ptr<const FieldValidator> validator);
  std::optional<CodedFailure> ValidateCreateCustomerRequest(contract::CreateCustomerRequest& req) const override;
  std::optional<CodedFailure> ValidateUpdateCustomerRequest(contract::UpdateCustomerRequest& req) const override;
  std::optional<CodedFailure> ValidateListCustomersRequest(contract::ListCustomersRequest& req) const override;
  std::optional<CodedFailure> ValidateSetDefaultCustomerRequest(
      const contract::SetDefaultCustomerRequest& req) const override;

 private:
  std::shared_ptr<const FieldValidator> validator_;
  // This and the three rule sets below are filled in the constructor and only read by the const
  // checks, so requests do not rebuild them.
  Rules<contract::CreateCustomerRequest> createRules_;
  Rules<contract::UpdateCustomerRequest> updateRules_;
  Rules<contract::ListCustomersRequest> listRules_;
  Rules<contract::SetDefaultCustomerRequest> setDefaultRules_;
};

std::shared_ptr<CustomerValidatorImpl> NewCustomerValidator(std::shared_ptr<const FieldValidator> validator);

}  // namespace pos::validator
