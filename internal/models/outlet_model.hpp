#pragma once
// Outlet records between the outlet service and its processor.
#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>

#include "internal/util/time.hpp"

namespace pos::models {

struct UpdateOutletRequest {
  boost::uuids::uuid organization_id{};
  std::optional<std::string> name;
  std::optional<std::string> address;
  std::optional<std::string> phone_number;  // checked, never stored: outlets have no phone column
  std::optional<double> tax_rate;
  std::optional<bool> is_active;
};

struct OutletResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  std::string name;
  std::optional<std::string> address;
  std::optional<std::string> timezone;
  std::string currency;
  double tax_rate = 0;
  bool is_active = false;
  Time created_at{};
  Time updated_at{};
};

}  // namespace pos::models
