/*
 * Declares the data that sign-up, update and listing of organizations take in and give back. The
 * two JSON request types expose their key tables through JsonFields, and the response types write
 * themselves with ToJson. Optional members keep "not given" apart from an empty text, which plain
 * strings cannot do.
 */
#pragma once
// HTTP bodies of the sign-up and the organization management routes.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/outlet_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/contract/user_contract.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/error.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

// One flat body describes three things, told apart by the prefixes organization_, admin_ and
// outlet_; plan_type has none. CreateOrganizationResponse gives them back as three nested objects.
struct CreateOrganizationRequest {
  std::string organization_name;
  std::optional<std::string> organization_email;
  std::optional<std::string> organization_phone_number;
  std::string plan_type;
  std::string admin_name;
  std::string admin_email;
  std::string admin_password;
  std::string outlet_name;
  std::optional<std::string> outlet_address;
  std::optional<std::string> outlet_timezone;
  std::string outlet_currency;

  static const router::JsonRecord<CreateOrganizationRequest>& JsonFields();
};

// Absent or null members are left unchanged.
struct UpdateOrganizationRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone_number;
  std::optional<std::string> plan_type;

  static const router::JsonRecord<UpdateOrganizationRequest>& JsonFields();
};

struct ListOrganizationsRequest {
  // A request that sets neither number asks for page 1 with a limit of 10.
  std::int64_t page = 1;
  std::int64_t limit = 10;
  std::optional<std::string> search;
  std::optional<std::string> plan_type;
};

struct OrganizationResponse {
  // The braces zero the id, so an unfilled response holds the nil UUID and not indeterminate
  // bytes.
  boost::uuids::uuid id{};
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone_number;
  std::string plan_type;
  Time created_at{};
  Time updated_at{};

  Json ToJson() const;
};

struct CreateOrganizationResponse {
  OrganizationResponse organization;
  UserResponse admin_user;
  OutletResponse default_outlet;

  Json ToJson() const;
};

struct ListOrganizationsResponse {
  std::vector<OrganizationResponse> organizations;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;

  Json ToJson() const;
};

}  // namespace pos::contract
