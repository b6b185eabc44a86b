#pragma once
// HTTP bodies of the payment method routes.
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

struct CreatePaymentMethodRequest {
  boost::uuids::uuid organization_id{};  // replaced by the caller's
  boost::uuids::uuid outlet_id{};        // replaced by the caller's, never stored
  std::string name;
  std::string type;
  std::optional<std::string> processor;
  db::JsonMap configuration;
  std::optional<bool> is_active;

  static const router::JsonRecord<CreatePaymentMethodRequest>& JsonFields();
};

struct UpdatePaymentMethodRequest {
  std::optional<std::string> name;
  std::optional<std::string> type;
  std::optional<std::string> processor;
  db::JsonMap configuration;  // an object replaces the stored one, even an empty one
  std::optional<bool> is_active;

  static const router::JsonRecord<UpdatePaymentMethodRequest>& JsonFields();
};

// Built from the query string.
struct ListPaymentMethodsRequest {
  boost::uuids::uuid organization_id{};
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

  Json ToJson() const;
};

struct ListPaymentMethodsResponse : FlatPage<PaymentMethodResponse> {
  Json ToJson() const { return FlatPage::ToJson("payment_methods"); }
};

}  // namespace pos::contract
