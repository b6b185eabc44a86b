#pragma once
// Customer records between the customer service and its processor.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.hpp"
#include "internal/db/params.hpp"
#include "internal/util/time.hpp"

namespace pos::models {

// Missing text is "" here but nullopt in CustomerResponse, so code between the two must not mix up
// these forms.
struct CreateCustomerRequest {
  std::string name;
  std::string email;  // "" when none
  std::string phone;
  std::string address;
};

struct UpdateCustomerRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  // Has three states, so an update that does not mention the flag can be told from one that sets
  // it to false.
  std::optional<bool> is_active;
};

struct SetDefaultCustomerRequest {
  boost::uuids::uuid customer_id{};
};

struct ListCustomersRequest {
  // Pages count from 1; the defaults ask for the first ten rows.
  std::int64_t page = 1;
  std::int64_t limit = 10;
  std::string search;
  // Unset means no condition, while false asks for inactive customers.
  std::optional<bool> is_active;
  std::optional<bool> is_default;
  std::string sort_by;
  std::string sort_order;
};

struct CustomerResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  bool is_default = false;
  bool is_active = false;
  db::JsonMap metadata;
  Time created_at{};
  Time updated_at{};
};

// The shared paged record: the rows and their Pagination.
struct PaginatedCustomers {
  std::vector<CustomerResponse> data;
  contract::Pagination pagination;
};

}  // namespace pos::models
