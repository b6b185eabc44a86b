/*
 * Carries organization data for sign-up, update and reading. A sign-up sends one flat request and
 * gets back the organization, its admin user and its default outlet as three separate records.
 */
#pragma once
// Organization records between the organization service and its processor.
#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>

#include "internal/models/outlet_model.hpp"
#include "internal/models/user_model.hpp"
#include "internal/util/time.hpp"

namespace pos::models {

using PlanType = std::string;  // "basic", "premium" or "enterprise"

// The name prefixes show which row a member belongs to: organization_, admin_ or outlet_.
struct CreateOrganizationRequest {
  std::string organization_name;
  std::optional<std::string> organization_email;
  std::optional<std::string> organization_phone_number;
  // PlanType is an alias of std::string, so the compiler accepts other words too; the value has to
  // be checked before use.
  PlanType plan_type;
  std::string admin_name;
  std::string admin_email;
  std::string admin_password;
  std::string outlet_name;
  std::optional<std::string> outlet_address;
  std::optional<std::string> outlet_timezone;
  std::string outlet_currency;
};

// Has no id, so the organization to change must be passed beside it.
struct UpdateOrganizationRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone_number;
  std::optional<PlanType> plan_type;
};

struct OrganizationResponse {
  boost::uuids::uuid id{};
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone_number;
  PlanType plan_type;
  Time created_at{};
  Time updated_at{};
};

// The three rows of a sign-up as inserted.
struct CreateOrganizationResponse {
  OrganizationResponse organization;
  UserResponse admin_user;
  OutletResponse default_outlet;
};

}  // namespace pos::models
