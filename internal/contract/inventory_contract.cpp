/*
 * Binds the stock request bodies and writes stock rows and their list as JSON. Each row is written
 * flat, then gets a nested product made by ProductStub from the row's own product_id and
 * product_name, so no product has to be loaded for it.
 */
#include "internal/contract/inventory_contract.hpp"

#include "internal/contract/product_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateInventoryRequest>& CreateInventoryRequest::JsonFields() {
  using R = CreateInventoryRequest;
  static const auto r = router::JsonRecord<R>("CreateInventoryRequest")
                            .Field("outlet_id", &R::outlet_id)
                            .Field("product_id", &R::product_id)
                            .Field("quantity", &R::quantity)
                            .Field("reorder_level", &R::reorder_level);
  return r;
}

const router::JsonRecord<UpdateInventoryRequest>& UpdateInventoryRequest::JsonFields() {
  using R = UpdateInventoryRequest;
  // Only the two numbers have keys, so an update cannot move a row to another outlet or product.
  static const auto r = router::JsonRecord<R>("UpdateInventoryRequest")
                            .Field("quantity", &R::quantity)
                            .Field("reorder_level", &R::reorder_level);
  return r;
}

const router::JsonRecord<AdjustInventoryRequest>& AdjustInventoryRequest::JsonFields() {
  using R = AdjustInventoryRequest;
  // Carries a signed delta where the update carries a quantity: -3 stands for a change, not for a
  // stock level.
  static const auto r = router::JsonRecord<R>("AdjustInventoryRequest")
                            .Field("product_id", &R::product_id)
                            .Field("outlet_id", &R::outlet_id)
                            .Field("delta", &R::delta)
                            .Field("reason", &R::reason);
  return r;
}

namespace {

// The product answer with only id and name: the empty values elsewhere, and
// the zero time (year 1) for its stamps.
Json ProductStub(const boost::uuids::uuid& id, const std::string& name) {
  // Going through ProductResponse keeps the stub in step with the real product answer: a key added
  // to its ToJson turns up here too, with the default value.
  ProductResponse p;
  p.id = id;
  p.name = name;
  Json j = p.ToJson();
  // Must come after p.ToJson(), so that these texts replace the stamps it may have written from
  // the default times.
  j["created_at"] = "0001-01-01T00:00:00Z";
  j["updated_at"] = "0001-01-01T00:00:00Z";
  return j;
}

}  // namespace

Json InventoryResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["outlet_id"] = util::ToString(outlet_id);
  j["product_id"] = util::ToString(product_id);
  j["quantity"] = quantity;
  j["reorder_level"] = reorder_level;
  j["is_low_stock"] = is_low_stock;
  j["updated_at"] = FormatRFC3339(updated_at);
  // The same id thus appears twice in a row's answer, as product_id and as product.id.
  j["product"] = ProductStub(product_id, product_name);
  return j;
}

Json ListInventoryResponse::ToJson() const {
  return FlatList("inventory", inventory, total_count, page, limit, total_pages);
}

}  // namespace pos::contract
