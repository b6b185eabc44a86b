#include "internal/validator/user_validator.hpp"

#include <cstdint>

#include "internal/constants/error_codes.hpp"
#include "internal/entities/entity_common.hpp"
#include "internal/util/validation.hpp"

namespace pos::validator {
namespace {

using constants::kCodeInvalidValue;
using constants::kCodeMissingValue;

std::optional<UserCheckFailure> Refuse(std::string message, std::string_view code) {
  return UserCheckFailure{std::move(message), std::string(code)};
}

bool IsWhiteSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Decodes one UTF-8 sequence at s[i]; malformed input reads as a non-space.
char32_t DecodeAt(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
  auto bits = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  char32_t r = 0xFFFD;
  std::size_t n = 1;
  if (b < 0x80) {
    r = b;
  } else if ((b & 0xE0) == 0xC0 && cont(1)) {
    r = (static_cast<char32_t>(b & 0x1F) << 6) | bits(1);
    n = 2;
  } else if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    r = (static_cast<char32_t>(b & 0x0F) << 12) | (bits(1) << 6) | bits(2);
    n = 3;
  } else if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    r = (static_cast<char32_t>(b & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
    n = 4;
  }
  i += n;
  return r;
}

bool IsRole(std::string_view r) { return IsAssignableRole(r); }

}  // namespace

bool IsBlank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!IsWhiteSpace(DecodeAt(text, i))) return false;
  }
  return true;
}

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
  if (IsBlank(req->Password)) return Refuse("password is required", kCodeMissingValue);
  if (req->Password.size() < 6) return Refuse("password must be at least 6 characters", kCodeInvalidValue);
  if (IsBlank(req->Role)) return Refuse("role is required", kCodeMissingValue);
  if (!IsRole(req->Role)) return Refuse("invalid user role", kCodeInvalidValue);
  return std::nullopt;
}

std::optional<UserCheckFailure> UserValidatorImpl::ValidateUpdateUserRequest(
    const contract::UpdateUserRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (!req->Name && !req->Email && !req->Role && !req->OutletID && !req->IsActive && !req->Permissions) {
    return Refuse("at least one field must be provided for update", kCodeMissingValue);
  }
  if (req->Email) {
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
  if (req->Role && !IsRole(*req->Role)) return Refuse("invalid user role filter", kCodeInvalidValue);
  return std::nullopt;
}

std::optional<UserCheckFailure> UserValidatorImpl::ValidateChangePasswordRequest(
    const contract::ChangePasswordRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (IsBlank(req->CurrentPassword)) return Refuse("current_password is required", kCodeMissingValue);
  if (IsBlank(req->NewPassword)) return Refuse("new_password is required", kCodeMissingValue);
  if (req->NewPassword.size() < 8) return Refuse("new_password must be at least 8 characters", kCodeInvalidValue);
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
  if (!req || req->OutletID.is_nil()) return Refuse("outlet_id is required", kCodeMissingValue);
  return std::nullopt;
}

}  // namespace pos::validator
