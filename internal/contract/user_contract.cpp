#include "internal/contract/user_contract.hpp"

#include "internal/util/uuid.hpp"

namespace pos::contract {

nlohmann::ordered_json UserResponse::ToJson() const {
  nlohmann::ordered_json j;
  j["id"] = util::ToString(ID);
  j["organization_id"] = util::ToString(OrganizationID);
  j["outlet_id"] = OutletID ? nlohmann::ordered_json(util::ToString(*OutletID)) : nlohmann::ordered_json();
  j["name"] = Name;
  j["email"] = Email;
  j["role"] = Role;
  j["permissions"] = Permissions;
  j["is_active"] = IsActive;
  j["created_at"] = FormatRFC3339(CreatedAt);
  j["updated_at"] = FormatRFC3339(UpdatedAt);
  return j;
}

}  // namespace pos::contract
