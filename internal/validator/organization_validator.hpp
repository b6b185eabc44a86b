/*
 * Gives callers an interface and its implementation for these checks, where an empty optional
 * means the request passed. The outlet, payment method, product and product variant headers
 * include it too, to reuse CodedFailure as their own result type.
 */
#pragma once
// Hand-written checks of the sign-up and organization management requests.
// Each check answers the first failure: its message and its envelope code.
#include <memory>
#include <optional>
#include <string>

#include "internal/contract/organization_contract.hpp"

namespace pos::validator {

// Owns both texts, so it stays valid after the request is gone.
struct CodedFailure {
  std::string message;
  std::string code;
};

class OrganizationValidator {
 public:
  virtual ~OrganizationValidator() = default;
  virtual std::optional<CodedFailure> ValidateCreateOrganizationRequest(
      const contract::CreateOrganizationRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateListOrganizationsRequest(
      const contract::ListOrganizationsRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateUpdateOrganizationRequest(
      const contract::UpdateOrganizationRequest* req) const = 0;
};

// Has no data members, so one instance can serve many callers at once.
class OrganizationValidatorImpl final : public OrganizationValidator {
 public:
  // A null request is answered as a failure, not dereferenced.
  std::optional<CodedFailure> ValidateCreateOrganizationRequest(
      const contract::CreateOrganizationRequest* req) const override;
  std::optional<CodedFailure> ValidateListOrganizationsRequest(
      const contract::ListOrganizationsRequest* req) const override;
  std::optional<CodedFailure> ValidateUpdateOrganizationRequest(
      const contract::UpdateOrganizationRequest* req) const override;
};

std::shared_ptr<OrganizationValidatorImpl> NewOrganizationValidator();

bool IsPlanType(std::string_view plan);

}  // namespace pos::validator
