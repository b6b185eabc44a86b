#pragma once
// The answer form of a payment inside the processors.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/params.hpp"
#include "internal/util/time.hpp"

namespace pos::models {

struct PaymentOrderItemResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid payment_id{};
  boost::uuids::uuid order_item_id{};
  double amount = 0;
  Time created_at{};
  Time updated_at{};
};

struct PaymentResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid order_id{};
  boost::uuids::uuid payment_method_id{};
  std::string payment_method_name;  // empty when the method was not loaded
  std::string payment_method_type;
  double amount = 0;
  std::string status;
  // An optional member can tell an absent value from an empty text, which the plain strings above
  // cannot do.
  std::optional<std::string> transaction_id;
  std::int64_t split_number = 0;
  std::int64_t split_total = 0;
  std::optional<std::string> split_type;
  std::optional<std::string> split_description;
  double refund_amount = 0;
  std::optional<std::string> refund_reason;
  std::optional<Time> refunded_at;
  std::optional<boost::uuids::uuid> refunded_by;
  db::JsonMap metadata;
  Time created_at{};
  Time updated_at{};
  // Empty by default, so a payment without item rows needs no special case when looping.
  std::vector<PaymentOrderItemResponse> payment_order_items;
};

}  // namespace pos::models
