#pragma once
// User records between the user service and its processor.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "internal/util/time.hpp"

namespace pos::models {

using UserRole = std::string;  // "superadmin", "admin", "manager", "cashier" or "waiter"
using Json = nlohmann::ordered_json;

// Who acts: the signed-in user as the token check put them into the context.
struct Caller {
  boost::uuids::uuid UserID{};
  boost::uuids::uuid OrganizationID{};
  UserRole Role;
};

struct CreateUserRequest {
  boost::uuids::uuid OrganizationID{};
  std::optional<boost::uuids::uuid> OutletID;
  std::string Name;
  std::string Email;
  std::string Password;
  UserRole Role;
  std::optional<Json> Permissions;
};

struct UpdateUserRequest {
  std::optional<std::string> Name;
  std::optional<std::string> Email;
  std::optional<UserRole> Role;
  std::optional<boost::uuids::uuid> OutletID;
  std::optional<bool> IsActive;
  std::optional<Json> Permissions;
};

struct ChangePasswordRequest {
  std::string CurrentPassword;
  std::string NewPassword;
};

struct UpdateUserOutletRequest {
  boost::uuids::uuid OutletID{};
};

struct UserListFilters {
  std::optional<UserRole> Role;
  std::optional<boost::uuids::uuid> OutletID;
  std::optional<bool> IsActive;
};

struct UserResponse {
  boost::uuids::uuid ID{};
  boost::uuids::uuid OrganizationID{};
  std::optional<boost::uuids::uuid> OutletID;
  std::string Name;
  std::string Email;
  UserRole Role;
  Json Permissions;
  bool IsActive = false;
  Time CreatedAt{};
  Time UpdatedAt{};
};

struct UserList {
  std::vector<UserResponse> Users;
  std::int64_t Total = 0;
};

}  // namespace pos::models
