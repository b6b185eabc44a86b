#pragma once
// Stock conversions between rows, internal records and HTTP bodies.
#include "internal/contract/inventory_contract.hpp"
#include "internal/entities/inventory_entity.hpp"
#include "internal/models/inventory_model.hpp"

namespace pos::mappers {

// The product's name where the product was loaded with the row, else "".
models::InventoryResponse InventoryEntityToResponse(const entities::Inventory& row);
contract::InventoryResponse InventoryModelResponseToResponse(const models::InventoryResponse& row);

}  // namespace pos::mappers
