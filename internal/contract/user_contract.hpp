#pragma once
// The user as answers and the token check carry it; never the password hash.
#include <boost/uuid/uuid.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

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

}  // namespace pos::contract
