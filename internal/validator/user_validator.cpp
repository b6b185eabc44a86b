/*
 * Checks the requests that create, change, list and move users and change passwords, answering the
 * first broken rule as a UserCheckFailure, or nullopt when all pass. A required value that is
 * absent or blank gets kCodeMissingValue; one that is present but unusable gets kCodeInvalidValue.
 * IsBlank and IsAssignableRole sit outside the unnamed namespace, and the organization, product
 * and variant checks call IsBlank as well.
 */
#include "internal/validator/user_validator.hpp"

#include <cstdint>

#include "internal/constants/error_codes.hpp"
#include "internal/entities/entity_common.hpp"
#include "internal/util/text.hpp"
#include "internal/util/validation.hpp"

namespace pos::validator {
namespace {

using constants::kCodeInvalidValue;
using constants::kCodeMissingValue;

std::optional<UserCheckFailure> Refuse(std::string message, std::string_view code) {
  return UserCheckFailure{std::move(message), std::string(code)};
}

bool IsRole(std::string_view r) { return IsAssignableRole(r); }

}  // namespace

bool IsBlank(std::string_view text) { return util::IsBlank(text); }

// Exact match against four roles; any other text is refused, and case and surrounding spaces
// count.
bool IsAssignableRole(std::string_view r) {
  return r == entities::kRoleAdmin || r == entities::kRoleManager || r == entities::kRoleCashier ||
         r == entities::kRoleWaiter;
}

std::shared_ptr<UserValidatorImpl> NewUserValidator() { return std::make_shared<UserValidatorImpl>(); }

// Lengths count bytes of the text as sent; the e-mail pattern sees the untrimmed text.
std::optional<UserCheckFailure> UserValidatorImpl::ValidateCreateUserRequest(
    const contract::CreateUserRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (req->OrganizationID.is_nil()) return Refuse("organization_id is required", kCodeMissingValue);
  if (IsBlank(req->Email)) return Refuse("email is required", kCodeMissingValue);
  if (!util::isValidEmail(req->Email)) return Refuse("email format is invalid", kCodeInvalidValue);
  // Eight spaces are long enough for the size rule, so blank text is refused here first.
  if (IsBlank(req->Password)) return Refuse("password is required", kCodeMissingValue);
  if (req->Password.size() < 6) return Refuse("password must be at least 6 characters", kCodeInvalidValue);
  if (IsBlank(req->Role)) return Refuse("role is required", kCodeMissingValue);
  if (!IsRole(req->Role)) return Refuse("invalid user role", kCodeInvalidValue);
  return std::nullopt;
}

std::optional<UserCheckFailure> UserValidatorImpl::ValidateUpdateUserRequest(
    const contract::UpdateUserRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  // Name, OutletID, IsActive and Permissions count towards this test but have no rule below, so an
  // update of one of them alone passes.
  if (!req->Name && !req->Email && !req->Role && !req->OutletID && !req->IsActive && !req->Permissions) {
    return Refuse("at least one field must be provided for update", kCodeMissingValue);
  }
  if (req->Email) {
    // The member was sent, so blank text is an invalid value, not a missing one.
    if (IsBlank(*req->Email)) return Refuse("email cannot be empty", kCodeInvalidValue);
    if (!util::isValidEmail(*req->Email)) return Refuse("email format is invalid", kCodeInvalidValue);
  }
  if (req->Role) {
    if (IsBlank(*req->Role)) return Refuse("role cannot be empty", kCodeInvalidValue);
    if (!IsRole(*req->Role)) return Refuse("invalid user role", kCodeInvalidValue);
  }
  return std::nullopt;
}

std::optional<UserCheckFailure> UserValidatorImpl::ValidateListUsersRequest(
    const contract::ListUsersRequest* req) const {
  if (!req) return Refuse("request is required", kCodeMissingValue);
  if (req->Page < 1) return Refuse("page must be greater than 0", kCodeInvalidValue);
  if (req->Limit < 1) return Refuse("limit must be greater than 0", kCodeInvalidValue);
  if (req->Limit > 100) return Refuse("limit cannot exceed 100", kCodeInvalidValue);
  // A given role filter must match; a blank one is not treated as no filter.
  if (req->Role && !IsRole(*req->Role)) return Refuse("invalid user role filter", kCodeInvalidValue);
  return std::nullopt;
}

std::optional<UserCheckFailure> UserValidatorImpl::ValidateChangePasswordRequest(
    const contract::ChangePasswordRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (IsBlank(req->CurrentPassword)) return Refuse("current_password is required", kCodeMissingValue);
  if (IsBlank(req->NewPassword)) return Refuse("new_password is required", kCodeMissingValue);
  // The minimum is 8 here and 6 in the create check; the current password gets no length rule, so
  // a six-byte one can still be replaced.
  if (req->NewPassword.size() < 8) return Refuse("new_password must be at least 8 characters", kCodeInvalidValue);
  // Compares the two texts exactly as sent; whether the current password is the right one is not
  // decided here.
  if (req->NewPassword == req->CurrentPassword) {
    return Refuse("new password must be different from current password", kCodeInvalidValue);
  }
  return std::nullopt;
}

std::optional<UserCheckFailure> UserValidatorImpl::ValidateUserID(const boost::uuids::uuid& id) const {
  if (id.is_nil()) return Refuse("user_id is required", kCodeMissingValue);
  return std::nullopt;
}

std::optional<UserCheckFailure> UserValidatorImpl::ValidateUpdateUserOutletRequest(
    const contract::UpdateUserOutletRequest* req) const {
  // The null test guards the read of OutletID, and both cases share one answer.
  if (!req || req->OutletID.is_nil()) return Refuse("outlet_id is required", kCodeMissingValue);
  return std::nullopt;
}

}  // namespace pos::validator
