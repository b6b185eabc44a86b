#pragma once
// HTTP bodies of the inventory routes.
#include <boost/uuid/uuid.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct CreateInventoryRequest {
  boost::uuids::uuid outlet_id{};
  boost::uuids::uuid product_id{};
  int quantity = 0;
  int reorder_level = 0;

  static const router::JsonRecord<CreateInventoryRequest>& JsonFields();
};

struct UpdateInventoryRequest {
  std::optional<int> quantity;
  std::optional<int> reorder_level;

  static const router::JsonRecord<UpdateInventoryRequest>& JsonFields();
};

struct AdjustInventoryRequest {
  boost::uuids::uuid product_id{};
  boost::uuids::uuid outlet_id{};
  int delta = 0;
  std::string reason;

  static const router::JsonRecord<AdjustInventoryRequest>& JsonFields();
};

// Built from the query string.
struct ListInventoryRequest {
  std::optional<boost::uuids::uuid> outlet_id;
  std::optional<boost::uuids::uuid> product_id;
  std::optional<boost::uuids::uuid> category_id;
  std::optional<bool> low_stock_only;
  std::optional<bool> zero_stock_only;
  std::string search;
  std::int64_t page = 1;
  std::int64_t limit = 10;
};

// One stock row. Its product is the product answer's shape with only id and
// name filled; the outlet is never filled and so left out.
struct InventoryResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid outlet_id{};
  boost::uuids::uuid product_id{};
  int quantity = 0;
  int reorder_level = 0;
  bool is_low_stock = false;
  Time updated_at{};
  std::string product_name;

  Json ToJson() const;
};

struct ListInventoryResponse {
  std::vector<InventoryResponse> inventory;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;

  Json ToJson() const;
};

}  // namespace pos::contract
