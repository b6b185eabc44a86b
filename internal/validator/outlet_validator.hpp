/*
 * Splits the outlet checks into an interface and an implementation that combines a shared
 * FieldValidator with two rule sets of its own. An empty optional means the request passed;
 * otherwise CodedFailure, taken from the organization header, carries the answer.
 */
#pragma once
// Checks of the outlet list query and the outlet update body.
#include <memory>
#include <optional>

#include "internal/contract/outlet_contract.hpp"
#include "internal/validator/field_validator.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::validator {

class OutletValidator {
 public:
  virtual ~OutletValidator() = default;
  virtual std::optional<CodedFailure> ValidateListOutletsRequest(const contract::ListOutletsRequest& req) const = 0;
  virtual std::optional<CodedFailure> ValidateUpdateOutletRequest(const contract::UpdateOutletRequest& req) const = 0;
};

class OutletValidatorImpl final : public OutletValidator {
 public:
  // The validator must not be null: both checks call it without a test.
  explicit OutletValidatorImpl(std::shared_ptr<const FieldValidator> validator);
  std::optional<CodedFailure> ValidateListOutletsRequest(const contract::ListOutletsRequest& req) const override;
  std::optional<CodedFailure> ValidateUpdateOutletRequest(const contract::UpdateOutletRequest& req) const override;

 private:
  std::shared_ptr<const FieldValidator> validator_;
  // Filled once by the constructor and only read afterwards, as the checks are const.
  Rules<contract::ListOutletsRequest> listRules_;
  Rules<contract::UpdateOutletRequest> updateRules_;
};

std::shared_ptr<OutletValidatorImpl> NewOutletValidator(std::shared_ptr<const FieldValidator> validator);

// E.164: a plus sign followed by 7 to 15 digits.
bool IsE164(std::string_view phone);

}  // namespace pos::validator
