#pragma once
// Payment method records between the service and the processor.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/params.hpp"
#include "internal/util/time.hpp"

namespace pos::models {

struct CreatePaymentMethodRequest {
  boost::uuids::uuid organization_id{};
  boost::uuids::uuid outlet_id{};  // not stored
  std::string name;
  std::string type;
  std::optional<std::string> processor;
  db::JsonMap configuration;  // value null when not given
  std::optional<bool> is_active;
};

// Neither the id nor the organization is a member, so both must come from the caller.
struct UpdatePaymentMethodRequest {
  std::optional<std::string> name;
  std::optional<std::string> type;
  std::optional<std::string> processor;
  db::JsonMap configuration;  // value null when not given
  std::optional<bool> is_active;
};

struct ListPaymentMethodsRequest {
  boost::uuids::uuid organization_id{};
  // Unset means no condition on the type.
  std::optional<std::string> type;
  std::optional<bool> is_active;
  std::string search;
  std::int64_t page = 1;
  std::int64_t limit = 10;
};

struct PaymentMethodResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  std::string name;
  std::string type;
  std::optional<std::string> processor;
  db::JsonMap configuration;
  bool is_active = false;
  Time created_at{};
  Time updated_at{};
};

struct ListPaymentMethodsResponse {
  std::vector<PaymentMethodResponse> payment_methods;
  std::int64_t total_count = 0;
  // The defaults are 0 although requests start at page 1 with limit 10, so the filler must set
  // page and limit too.
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;
};

}  // namespace pos::models
