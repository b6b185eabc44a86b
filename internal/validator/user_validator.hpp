#pragma once
// Hand-written checks of the user requests. Each check answers the first
// failure: its message and its code ("303" missing, "310" invalid).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "internal/contract/user_contract.hpp"

namespace pos::validator {

struct UserCheckFailure {
  std::string message;
  std::string code;
};

// Empty once white space (Unicode White_Space, as a UTF-8 text) is removed at both ends.
bool IsBlank(std::string_view text);

// The four roles the API creates and assigns.
bool IsAssignableRole(std::string_view role);

class UserValidator {
 public:
  virtual ~UserValidator() = default;
  virtual std::optional<UserCheckFailure> ValidateChangePasswordRequest(
      const contract::ChangePasswordRequest* req) const = 0;
  virtual std::optional<UserCheckFailure> ValidateCreateUserRequest(const contract::CreateUserRequest* req) const = 0;
  virtual std::optional<UserCheckFailure> ValidateListUsersRequest(const contract::ListUsersRequest* req) const = 0;
  virtual std::optional<UserCheckFailure> ValidateUpdateUserOutletRequest(
      const contract::UpdateUserOutletRequest* req) const = 0;
  virtual std::optional<UserCheckFailure> ValidateUpdateUserRequest(const contract::UpdateUserRequest* req) const = 0;
  virtual std::optional<UserCheckFailure> ValidateUserID(const boost::uuids::uuid& id) const = 0;
};

class UserValidatorImpl final : public UserValidator {
 public:
  std::optional<UserCheckFailure> ValidateChangePasswordRequest(
      const contract::ChangePasswordRequest* req) const override;
  std::optional<UserCheckFailure> ValidateCreateUserRequest(const contract::CreateUserRequest* req) const override;
  std::optional<UserCheckFailure> ValidateListUsersRequest(const contract::ListUsersRequest* req) const override;
  std::optional<UserCheckFailure> ValidateUpdateUserOutletRequest(
      const contract::UpdateUserOutletRequest* req) const override;
  std::optional<UserCheckFailure> ValidateUpdateUserRequest(const contract::UpdateUserRequest* req) const override;
  std::optional<UserCheckFailure> ValidateUserID(const boost::uuids::uuid& id) const override;
};

std::shared_ptr<UserValidatorImpl> NewUserValidator();

}  // namespace pos::validator
