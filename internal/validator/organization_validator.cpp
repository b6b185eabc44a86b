/*
 * Decides whether a sign-up, listing or update request for an organization may go on, and answers
 * the first broken rule as a message with a code, or nullopt when none is broken. The rules run
 * top to bottom and return at once, so their order decides which failure a client sees. The
 * validator keeps no state, and one plan test, IsPlanType, serves all three requests.
 */
#include "internal/validator/organization_validator.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/entities/entity_common.hpp"
#include "internal/util/validation.hpp"
#include "internal/validator/user_validator.hpp"
#include "internal/validator/validator_util.hpp"

namespace pos::validator {
namespace {

using constants::kCodeInvalidValue;
using constants::kCodeMissingValue;

// Empty once white space (Unicode's, not only ASCII's) is removed at both ends.
bool Blank(std::string_view s) { return IsBlank(s); }

}  // namespace

// The match is exact: case and surrounding spaces count, so a plan with a trailing space is
// refused even though it is not blank.
bool IsPlanType(std::string_view p) {
  return p == entities::kPlanBasic || p == entities::kPlanPremium || p == entities::kPlanEnterprise;
}

std::shared_ptr<OrganizationValidatorImpl> NewOrganizationValidator() {
  return std::make_shared<OrganizationValidatorImpl>();
}

// Lengths here count bytes of the text as sent; patterns see the untrimmed text.
std::optional<CodedFailure> OrganizationValidatorImpl::ValidateCreateOrganizationRequest(
    const contract::CreateOrganizationRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  const auto& r = *req;
  if (Blank(r.organization_name)) return Refuse("organization_name is required", kCodeMissingValue);
  // Reached only with a non-blank name, so the upper bound is the one left to test: 255 bytes
  // pass, and 128 letters of two bytes each make 256 and are refused.
  if (r.organization_name.size() > 255) {
    return Refuse("organization_name must be between 1 and 255 characters", kCodeInvalidValue);
  }
  // An optional contact given as blank text counts as not given, so only non-blank text meets the
  // pattern; the phone number below follows the same rule.
  if (r.organization_email && !Blank(*r.organization_email) && !util::isValidEmail(*r.organization_email)) {
    return Refuse("organization_email format is invalid", kCodeInvalidValue);
  }
  if (r.organization_phone_number && !Blank(*r.organization_phone_number) &&
      !util::isValidPhone(*r.organization_phone_number)) {
    return Refuse("organization_phone_number format is invalid", kCodeInvalidValue);
  }
  if (Blank(r.plan_type)) return Refuse("plan_type is required", kCodeMissingValue);
  if (!IsPlanType(r.plan_type)) return Refuse("invalid plan_type", kCodeInvalidValue);
  if (Blank(r.admin_name)) return Refuse("admin_name is required", kCodeMissingValue);
  if (r.admin_name.size() > 255) return Refuse("admin_name must be between 1 and 255 characters", kCodeInvalidValue);
  if (Blank(r.admin_email)) return Refuse("admin_email is required", kCodeMissingValue);
  if (!util::isValidEmail(r.admin_email)) return Refuse("admin_email format is invalid", kCodeInvalidValue);
  if (Blank(r.admin_password)) return Refuse("admin_password is required", kCodeMissingValue);
  // Six spaces never get this far, because the blank test above answers them as missing; a
  // five-byte password is refused here and six bytes pass.
  if (r.admin_password.size() < 6) return Refuse("admin_password must be at least 6 characters", kCodeInvalidValue);
  if (Blank(r.outlet_name)) return Refuse("outlet_name is required", kCodeMissingValue);
  if (r.outlet_name.size() > 255) return Refuse("outlet_name must be between 1 and 255 characters", kCodeInvalidValue);
  if (Blank(r.outlet_currency)) return Refuse("outlet_currency is required", kCodeMissingValue);
  if (r.outlet_currency.size() != 3) return Refuse("outlet_currency must be exactly 3 characters", kCodeInvalidValue);
  return std::nullopt;
}

std::optional<CodedFailure> OrganizationValidatorImpl::ValidateListOrganizationsRequest(
    const contract::ListOrganizationsRequest* req) const {
  if (!req) return Refuse("request is required", kCodeMissingValue);
  if (req->page < 1) return Refuse("page must be at least 1", kCodeInvalidValue);
  if (req->limit < 1 || req->limit > 100) return Refuse("limit must be between 1 and 100", kCodeInvalidValue);
  // The filter is optional, but once given it must name a plan; blank text gets no exemption.
  if (req->plan_type && !IsPlanType(*req->plan_type)) return Refuse("invalid plan_type", kCodeInvalidValue);
  return std::nullopt;
}

std::optional<CodedFailure> OrganizationValidatorImpl::ValidateUpdateOrganizationRequest(
    const contract::UpdateOrganizationRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  const auto& r = *req;
  // Presence is what counts, so a blank phone_number alone satisfies this test and also passes the
  // phone rule below.
  if (!r.name && !r.email && !r.phone_number && !r.plan_type) {
    return Refuse("at least one field must be provided for update", kCodeMissingValue);
  }
  if (r.name) {
    // A member that was sent but is blank carries the invalid code, unlike sign-up, where a blank
    // required member counts as missing.
    if (Blank(*r.name)) return Refuse("name cannot be empty", kCodeInvalidValue);
    if (r.name->size() > 255) return Refuse("name must be between 1 and 255 characters", kCodeInvalidValue);
  }
  if (r.email) {
    if (Blank(*r.email)) return Refuse("email cannot be empty", kCodeInvalidValue);
    if (!util::isValidEmail(*r.email)) return Refuse("email format is invalid", kCodeInvalidValue);
  }
  if (r.phone_number && !Blank(*r.phone_number) && !util::isValidPhone(*r.phone_number)) {
    return Refuse("phone_number format is invalid", kCodeInvalidValue);
  }
  if (r.plan_type) {
    if (Blank(*r.plan_type)) return Refuse("plan_type cannot be empty", kCodeInvalidValue);
    if (!IsPlanType(*r.plan_type)) return Refuse("invalid plan_type", kCodeInvalidValue);
  }
  return std::nullopt;
}

}  // namespace pos::validator
