#pragma once
// HTTP bodies of the outlet routes.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/error.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct ListOutletsRequest {
  std::int64_t page = 1;
  std::int64_t limit = 10;
  std::string search;
  std::optional<std::string> business_type;
  std::optional<bool> is_active;
  boost::uuids::uuid organization_id{};  // the caller's organization
};

// Absent or null members are left unchanged.
struct UpdateOutletRequest {
  boost::uuids::uuid organization_id{};  // no JSON member: the caller's organization
  std::optional<std::string> name;
  std::optional<std::string> address;
  std::optional<std::string> phone_number;
  std::optional<double> tax_rate;
  std::optional<bool> is_active;

  static const router::JsonRecord<UpdateOutletRequest>& JsonFields();
};

struct OutletResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  std::string name;
  std::string address;
  std::optional<std::string> phone_number;
  std::string business_type;
  std::string currency;
  double tax_rate = 0;
  bool is_active = false;
  Time created_at{};
  Time updated_at{};

  Json ToJson() const;
};

// A double as clients' encoders write it: integral values without a fraction.
Json Number(double v);

struct ListOutletsResponse {
  std::vector<OutletResponse> outlets;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;

  Json ToJson() const;
};

}  // namespace pos::contract
