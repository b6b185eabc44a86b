/*
 * Converts users between row, internal record and HTTP body, and builds the row for a new user.
 * Creation takes two steps: the HTTP request becomes a record holding the password, then the
 * record and a separately supplied hash become the row. Answers go from row to record to contract.
 */
#include "internal/mappers/user_mapper.hpp"

namespace pos::mappers {

models::UserResponse UserEntityToResponse(const entities::User& u) {
  // PasswordHash is not copied, so answers built from this record don't contain it. Permissions
  // leave their column wrapper here.
  return models::UserResponse{
      .ID = u.ID,
      .OrganizationID = u.OrganizationID,
      .OutletID = u.OutletID,
      .Name = u.Name,
      .Email = u.Email,
      .Role = u.Role,
      .Permissions = u.Permissions.value,
      .IsActive = u.IsActive,
      .CreatedAt = u.CreatedAt,
      .UpdatedAt = u.UpdatedAt,
  };
}

contract::UserResponse UserModelResponseToResponse(const models::UserResponse& u) {
  contract::UserResponse r;
  r.ID = u.ID;
  r.OrganizationID = u.OrganizationID;
  r.OutletID = u.OutletID;
  r.Name = u.Name;
  r.Email = u.Email;
  r.Role = u.Role;
  r.Permissions = u.Permissions;
  r.IsActive = u.IsActive;
  r.CreatedAt = u.CreatedAt;
  r.UpdatedAt = u.UpdatedAt;
  return r;
}

// The caller must hash the password first: r.Password is not read here, and password_hash is
// stored as given. The id and timestamps are not set, so they keep the entity's initial values.
entities::User UserCreateRequestToEntity(const models::CreateUserRequest& r, std::string password_hash) {
  entities::User u;
  u.OrganizationID = r.OrganizationID;
  u.OutletID = r.OutletID;
  u.Name = r.Name;
  u.Email = r.Email;
  // The hash was passed by value, so it can be moved into the row without another copy.
  u.PasswordHash = std::move(password_hash);
  u.Role = r.Role;
  // Absent permissions become an empty JSON object, while sent ones are copied as they are.
  u.Permissions.value = r.Permissions ? *r.Permissions : models::Json::object();
  // New users start active; the create request has no say in it.
  u.IsActive = true;
  return u;
}

models::CreateUserRequest CreateUserRequestToModel(const contract::CreateUserRequest& r) {
  // The password travels as received, because hashing comes after this step.
  return models::CreateUserRequest{
      .OrganizationID = r.OrganizationID,
      .OutletID = r.OutletID,
      .Name = r.Name,
      .Email = r.Email,
      .Password = r.Password,
      .Role = r.Role,
      .Permissions = r.Permissions,
  };
}

models::UpdateUserRequest UpdateUserRequestToModel(const contract::UpdateUserRequest& r) {
  // No password member is set here; a password change goes through its own request.
  return models::UpdateUserRequest{
      .Name = r.Name,
      .Email = r.Email,
      .Role = r.Role,
      .OutletID = r.OutletID,
      .IsActive = r.IsActive,
      .Permissions = r.Permissions,
  };
}

models::ChangePasswordRequest ChangePasswordRequestToModel(const contract::ChangePasswordRequest& r) {
  // Both passwords are passed on; comparing the current one with the stored hash is left to the
  // caller.
  return models::ChangePasswordRequest{.CurrentPassword = r.CurrentPassword, .NewPassword = r.NewPassword};
}

models::UpdateUserOutletRequest UpdateUserOutletRequestToModel(const contract::UpdateUserOutletRequest& r) {
  return models::UpdateUserOutletRequest{.OutletID = r.OutletID};
}

}  // namespace pos::mappers
