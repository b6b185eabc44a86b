#pragma once
// HTTP bodies of the user routes. UserResponse is also what sign-in and the
// token check carry; it never holds the password hash.
#include <boost/uuid/uuid.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/error.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct UserResponse {
  boost::uuids::uuid ID{};
  boost::uuids::uuid OrganizationID{};
  std::optional<boost::uuids::uuid> OutletID;
  std::string Name;
  std::string Email;
  std::string Role;
  nlohmann::ordered_json Permissions;  // null when none
  bool IsActive = false;
  Time CreatedAt{};
  Time UpdatedAt{};

  nlohmann::ordered_json ToJson() const;
};

// Bodies are read like a lenient decoder would: unknown members are ignored,
// keys match without regard to ASCII case, absent and null members leave their
// field empty, a member of the wrong JSON type, a UUID text that does not parse
// or nesting deeper than 10000 containers fails the whole body.

struct CreateUserRequest {
  boost::uuids::uuid OrganizationID{};  // replaced by the caller's organization
  std::optional<boost::uuids::uuid> OutletID;
  std::string Name;
  std::string Email;
  std::string Password;
  std::string Role;
  std::optional<Json> Permissions;  // an object when given

  static const router::JsonRecord<CreateUserRequest>& JsonFields();
  static Result<CreateUserRequest> FromJson(const Json& body);
};

// Absent or null members are left unchanged.
struct UpdateUserRequest {
  std::optional<std::string> Name;
  std::optional<std::string> Email;
  std::optional<std::string> Role;
  std::optional<boost::uuids::uuid> OutletID;
  std::optional<bool> IsActive;
  std::optional<Json> Permissions;  // replaces the whole map

  static const router::JsonRecord<UpdateUserRequest>& JsonFields();
  static Result<UpdateUserRequest> FromJson(const Json& body);
};

struct ChangePasswordRequest {
  std::string CurrentPassword;
  std::string NewPassword;

  static const router::JsonRecord<ChangePasswordRequest>& JsonFields();
  static Result<ChangePasswordRequest> FromJson(const Json& body);
};

struct UpdateUserOutletRequest {
  boost::uuids::uuid OutletID{};  // nil when absent

  static const router::JsonRecord<UpdateUserOutletRequest>& JsonFields();
  static Result<UpdateUserOutletRequest> FromJson(const Json& body);
};

// Filled from the query string; organization_id is the caller's.
struct ListUsersRequest {
  std::int64_t Page = 1;
  std::int64_t Limit = 10;
  std::optional<std::string> Role;
  std::optional<boost::uuids::uuid> OutletID;
  std::optional<bool> IsActive;
  boost::uuids::uuid OrganizationID{};
};

struct ListUsersResponse {
  std::vector<UserResponse> Users;
  PaginationResponse Pagination;

  Json ToJson() const;
};


}  // namespace pos::contract
