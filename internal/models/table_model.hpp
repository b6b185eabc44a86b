#pragma once
// Table records between the table service and its processor.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/params.hpp"
#include "internal/util/time.hpp"

namespace pos::models {

struct CreateTableRequest {
  boost::uuids::uuid outlet_id{};
  std::string table_name;
  double position_x = 0;
  double position_y = 0;
  int capacity = 0;
  db::JsonMap metadata;  // value null when not given
};

// An unset optional is distinct from one that holds zero, false or an empty text, so position_x =
// 0 can be asked for explicitly while an unset position_x says nothing.
struct UpdateTableRequest {
  std::optional<std::string> table_name;
  std::optional<std::string> status;
  std::optional<double> position_x;
  std::optional<double> position_y;
  std::optional<int> capacity;
  std::optional<bool> is_active;
  db::JsonMap metadata;  // value null when not given
};

struct OccupyTableRequest {
  boost::uuids::uuid order_id{};
  Time start_time{};
};

struct ReleaseTableRequest {
  double payment_amount = 0;
};

struct ListTablesRequest {
  std::optional<boost::uuids::uuid> organization_id;
  std::optional<boost::uuids::uuid> outlet_id;
  std::optional<std::string> status;
  std::optional<bool> is_active;
  std::string search;
  std::int64_t page = 1;
  std::int64_t limit = 100;
};

// The members of the table's order that a table answer carries.
struct TableOrderSummary {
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
  std::optional<TableOrderSummary> order;  // only where the order was loaded
};

// page and limit start at 0 here, against 1 and 100 in ListTablesRequest, so a default answer does
// not mirror a default request and both need filling in.
struct ListTablesResponse {
  std::vector<TableResponse> tables;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;
};

}  // namespace pos::models
