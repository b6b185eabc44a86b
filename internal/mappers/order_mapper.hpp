#pragma once
// Order rows to the processors' answer records.
#include "internal/entities/order_entity.hpp"
#include "internal/models/order_model.hpp"

namespace pos::mappers {

// Names and printer type from the loaded product and variant ("" and absent
// when they are not loaded); paid_quantity is the caller's.
models::OrderItemResponse OrderItemEntityToResponse(const entities::OrderItem& item);

// With the loaded items and payments, the paid totals and the units paid per item.
models::OrderResponse OrderEntityToResponse(const entities::Order& order);

}  // namespace pos::mappers
