/*
 * Turns a payment and its per-item shares into JSON. Core fields are written each time, but
 * optional details get a key only when they hold something, so clients must test for the key and
 * not for null. Amounts pass through Number, which drops the fraction of whole values.
 */
#include "internal/contract/payment_contract.hpp"

#include "internal/contract/outlet_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {

Json PaymentOrderItemResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["payment_id"] = util::ToString(payment_id);
  j["order_item_id"] = util::ToString(order_item_id);
  j["amount"] = Number(amount);
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

Json PaymentResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["order_id"] = util::ToString(order_id);
  j["payment_method_id"] = util::ToString(payment_method_id);
  j["payment_method_name"] = payment_method_name;
  j["payment_method_type"] = payment_method_type;
  j["amount"] = Number(amount);
  j["status"] = status;
  // The test must come before the index, because j["transaction_id"] alone would already create
  // the key with null.
  if (transaction_id) j["transaction_id"] = *transaction_id;
  j["split_number"] = split_number;
  j["split_total"] = split_total;
  if (split_type) j["split_type"] = *split_type;
  if (split_description) j["split_description"] = *split_description;
  // Written even when it is 0, unlike the other refund fields below.
  j["refund_amount"] = Number(refund_amount);
  if (refund_reason) j["refund_reason"] = *refund_reason;
  if (refunded_at) j["refunded_at"] = FormatRFC3339(*refunded_at);
  if (refunded_by) j["refunded_by"] = util::ToString(*refunded_by);
  // Null, an array and {} all leave the key out; {"a":1} is copied in whole.
  if (metadata.value.is_object() && !metadata.value.empty()) j["metadata"] = metadata.value;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  // A payment without item shares has no payment_order_items key, not an empty array.
  if (!payment_order_items.empty()) {
    Json items = Json::array();
    for (const auto& i : payment_order_items) items.push_back(i.ToJson());
    j["payment_order_items"] = std::move(items);
  }
  return j;
}

}  // namespace pos::contract
