/*
 * Names the JSON members of the table requests and writes the table answer, with its order nested
 * inside when there is one. The nested order is copied into an OrderResponse so that a single
 * writer decides the shape of an order. Optional members of a table are left out when unset, not
 * written as null.
 */
#include "internal/contract/table_contract.hpp"

#include "internal/contract/order_contract.hpp"
#include "internal/contract/outlet_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateTableRequest>& CreateTableRequest::JsonFields() {
  using R = CreateTableRequest;
  // The numeric fields are plain values, so later code cannot tell a missing capacity from a
  // capacity of 0.
  static const auto r = router::JsonRecord<R>("CreateTableRequest")
                            .Field("outlet_id", &R::outlet_id)
                            .Field("table_name", &R::table_name)
                            .Field("position_x", &R::position_x)
                            .Field("position_y", &R::position_y)
                            .Field("capacity", &R::capacity)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<UpdateTableRequest>& UpdateTableRequest::JsonFields() {
  using R = UpdateTableRequest;
  // All fields but metadata are std::optional, which keeps a position_x of 0 or an is_active of
  // false apart from a member that was not sent.
  static const auto r = router::JsonRecord<R>("UpdateTableRequest")
                            .Field("table_name", &R::table_name)
                            .Field("status", &R::status)
                            .Field("position_x", &R::position_x)
                            .Field("position_y", &R::position_y)
                            .Field("capacity", &R::capacity)
                            .Field("is_active", &R::is_active)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<OccupyTableRequest>& OccupyTableRequest::JsonFields() {
  using R = OccupyTableRequest;
  static const auto r = router::JsonRecord<R>("OccupyTableRequest")
                            .Field("order_id", &R::order_id)
                            .Field("start_time", &R::start_time);
  return r;
}

const router::JsonRecord<ReleaseTableRequest>& ReleaseTableRequest::JsonFields() {
  using R = ReleaseTableRequest;
  static const auto r = router::JsonRecord<R>("ReleaseTableRequest").Field("payment_amount", &R::payment_amount);
  return r;
}

// The order answer's own writer; the members a table's order does not carry
// stay empty, and its metadata is written in key order like the table's.
Json TableOrderResponse::ToJson() const {
  OrderResponse o;
  o.id = id;
  o.order_number = order_number;
  o.outlet_id = outlet_id;
  o.user_id = user_id;
  o.table_number = table_number;
  o.order_type = order_type;
  o.status = status;
  o.subtotal = subtotal;
  o.tax_amount = tax_amount;
  o.discount_amount = discount_amount;
  o.total_amount = total_amount;
  // SortedKeys returns a new value, so this object stays as it was, and a null map passes through
  // as null.
  o.metadata.value = SortedKeys(metadata.value);
  o.created_at = created_at;
  o.updated_at = updated_at;
  return o.ToJson();
}

Json TableResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  j["outlet_id"] = util::ToString(outlet_id);
  j["table_name"] = table_name;
  // Without a start time the key is missing altogether, so clients must test for its presence
  // rather than for null.
  if (start_time) j["start_time"] = FormatRFC3339(*start_time);
  j["status"] = status;
  if (order_id) j["order_id"] = util::ToString(*order_id);
  j["payment_amount"] = Number(payment_amount);
  j["position_x"] = Number(position_x);
  j["position_y"] = Number(position_y);
  j["capacity"] = capacity;
  j["is_active"] = is_active;
  // Metadata of {"b":1,"a":2} is written as {"a":2,"b":1}; null or {} adds no key.
  PutObjectUnlessEmpty(j, "metadata", metadata.value);
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  // This depends on the loaded order alone, not on order_id: a table can be answered with an
  // order_id and no order member when the order was not filled in.
  if (order) j["order"] = order->ToJson();
  return j;
}

}  // namespace pos::contract
