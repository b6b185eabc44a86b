#pragma once
// User conversions between rows, internal records and HTTP bodies; member by
// member, no value changed. The password hash never leaves the row record.
#include <string>

#include "internal/contract/user_contract.hpp"
#include "internal/entities/user_entity.hpp"
#include "internal/models/user_model.hpp"

namespace pos::mappers {

models::UserResponse UserEntityToResponse(const entities::User& u);
contract::UserResponse UserModelResponseToResponse(const models::UserResponse& u);
entities::User UserCreateRequestToEntity(const models::CreateUserRequest& r, std::string password_hash);

models::CreateUserRequest CreateUserRequestToModel(const contract::CreateUserRequest& r);
models::UpdateUserRequest UpdateUserRequestToModel(const contract::UpdateUserRequest& r);
models::ChangePasswordRequest ChangePasswordRequestToModel(const contract::ChangePasswordRequest& r);
models::UpdateUserOutletRequest UpdateUserOutletRequestToModel(const contract::UpdateUserOutletRequest& r);

}  // namespace pos::mappers
