/*
 * Takes a stock row to an internal record and that record to the HTTP body, filling both by
 * position.
 */
#include "internal/mappers/inventory_mapper.hpp"

namespace pos::mappers {

models::InventoryResponse InventoryEntityToResponse(const entities::Inventory& row) {
  // The low-stock flag is computed by the row at this moment and then stored as a plain value, so
  // later changes to the row don't update it.
  return models::InventoryResponse{
      row.ID,       row.OutletID,     row.ProductID,    row.Product ? row.Product->Name : "",
      row.Quantity, row.ReorderLevel, row.IsLowStock(), row.UpdatedAt};
}

contract::InventoryResponse InventoryModelResponseToResponse(const models::InventoryResponse& row) {
  // The order differs from the record: ProductName is fourth there but last here, so the two lists
  // can't be copied from one another.
  return contract::InventoryResponse{row.ID,           row.OutletID,   row.ProductID, row.Quantity,
                                     row.ReorderLevel, row.IsLowStock, row.UpdatedAt, row.ProductName};
}

}  // namespace pos::mappers
