/*
 * Plain records for what customer requests carry and what the answers hold. The create, update and
 * set-default records each expose a JsonFields table for their JSON members, while answers are
 * written through ToJson.
 */
#pragma once
// HTTP bodies of the customer routes.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.hpp"
#include "internal/db/params.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct CreateCustomerRequest {
  std::string name;
  std::string email;
  std::string phone;
  std::string address;

  static const router::JsonRecord<CreateCustomerRequest>& JsonFields();
};

// Optional members keep "not given" apart from a real value such as an empty name or is_active
// false.
struct UpdateCustomerRequest {
  std::optional<std::string> name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  std::optional<bool> is_active;

  static const router::JsonRecord<UpdateCustomerRequest>& JsonFields();
};

struct SetDefaultCustomerRequest {
  boost::uuids::uuid customer_id{};

  static const router::JsonRecord<SetDefaultCustomerRequest>& JsonFields();
};

// Filled from the query string.
struct ListCustomersRequest {
  std::int64_t page = 1;
  std::int64_t limit = 10;
  std::string search;
  // Unset differs from false, so a query without this filter can be told from one asking for
  // inactive customers.
  std::optional<bool> is_active;
  std::optional<bool> is_default;
  std::optional<std::string> sort_by;
  std::optional<std::string> sort_order;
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

  Json ToJson() const;
};

// The rows and their paging numbers, all at the top level.
struct PaginatedCustomerResponse : FlatPage<CustomerResponse> {
  // The qualified call is needed because this ToJson hides the base's overload that takes a member
  // name.
  Json ToJson() const { return FlatPage::ToJson("data"); }
};

}  // namespace pos::contract
