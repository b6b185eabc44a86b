#pragma once
// HTTP bodies of the table routes.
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

struct CreateTableRequest {
  boost::uuids::uuid outlet_id{};
  std::string table_name;
  double position_x = 0;
  double position_y = 0;
  int capacity = 0;
  db::JsonMap metadata;

  static const router::JsonRecord<CreateTableRequest>& JsonFields();
};

struct UpdateTableRequest {
  std::optional<std::string> table_name;
  std::optional<std::string> status;
  std::optional<double> position_x;
  std::optional<double> position_y;
  std::optional<int> capacity;
  std::optional<bool> is_active;
  db::JsonMap metadata;  // an object replaces the stored one, even an empty one

  static const router::JsonRecord<UpdateTableRequest>& JsonFields();
};

struct OccupyTableRequest {
  boost::uuids::uuid order_id{};
  Time start_time{};

  static const router::JsonRecord<OccupyTableRequest>& JsonFields();
};

struct ReleaseTableRequest {
  double payment_amount = 0;

  static const router::JsonRecord<ReleaseTableRequest>& JsonFields();
};

// The list query as texts; page and limit as the handler read them.
struct ListTablesQuery {
  std::string organization_id;
  std::string outlet_id;
  std::string status;
  std::string is_active;
  std::string search;
  std::int64_t page = 1;
  std::int64_t limit = 100;
};

// A table's order in the shape of the order answer; only these members carry
// the order's values, the others keep their empty values.
struct TableOrderResponse {
  boost::uuids::uuid id{};
  std::string order_number;
  boost::uuids::uuid outlet_id{};
  boost::uuids::uuid user_id{};
  std::optional<std::string> table_number;
  std::string order_type;
  std::string status;
  double subtotal = 0;
  double tax_amount = 0;
  double discount_amount = 0;
  double total_amount = 0;
  db::JsonMap metadata;
  Time created_at{};
  Time updated_at{};

  Json ToJson() const;
};

struct TableResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  boost::uuids::uuid outlet_id{};
  std::string table_name;
  std::optional<Time> start_time;
  std::string status;
  std::optional<boost::uuids::uuid> order_id;
  double payment_amount = 0;
  double position_x = 0;
  double position_y = 0;
  int capacity = 0;
  bool is_active = false;
  db::JsonMap metadata;
  Time created_at{};
  Time updated_at{};
  std::optional<TableOrderResponse> order;

  Json ToJson() const;
};

struct ListTablesResponse : FlatPage<TableResponse> {
  Json ToJson() const { return FlatPage::ToJson("tables"); }
};

}  // namespace pos::contract
