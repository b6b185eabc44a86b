/*
 * Declares an abstract checker for inventory requests, its single implementation and a factory for
 * it. Requests arrive as pointers so that a missing body can be answered with a refusal and need
 * not be ruled out by the caller.
 */
#pragma once
// Hand-written checks of the inventory requests; the first failing rule answers
// with its text and code ("303" missing, "310" invalid). Lengths count bytes.
#include <memory>
#include <optional>

#include "internal/contract/inventory_contract.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::validator {

// A returned value is the refusal and an empty optional is success, so testing the result as a
// bool gives true on failure, the reverse of a Status.
class InventoryValidator {
 public:
  virtual ~InventoryValidator() = default;
  virtual std::optional<CodedFailure> ValidateCreateInventoryRequest(
      const contract::CreateInventoryRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateUpdateInventoryRequest(
      const contract::UpdateInventoryRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateListInventoryRequest(const contract::ListInventoryRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateAdjustInventoryRequest(
      const contract::AdjustInventoryRequest* req) const = 0;
};

// Has no data members, so one instance can serve many requests without carrying anything from one
// to the next.
class InventoryValidatorImpl final : public InventoryValidator {
 public:
  std::optional<CodedFailure> ValidateCreateInventoryRequest(
      const contract::CreateInventoryRequest* req) const override;
  std::optional<CodedFailure> ValidateUpdateInventoryRequest(
      const contract::UpdateInventoryRequest* req) const override;
  std::optional<CodedFailure> ValidateListInventoryRequest(const contract::ListInventoryRequest* req) const override;
  std::optional<CodedFailure> ValidateAdjustInventoryRequest(
      const contract::AdjustInventoryRequest* req) const override;
};

std::shared_ptr<InventoryValidatorImpl> NewInventoryValidator();

}  // namespace pos::validator
