/*
 * Runs inventory requests through the processor and packs each outcome, success or failure, into a
 * contract::Response. Three helpers do the packing: one for errors, one for a single row and one
 * for a plain list of rows. Paged listing and deletion build their success answers themselves but
 * use the same error helper. Callers therefore learn of a failure from the response, not from a
 * Result.
 */
#include "internal/service/inventory_service.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/mappers/inventory_mapper.hpp"
#include "internal/util/paging.hpp"

namespace pos::service {
namespace {

// Gives every processor error the same code and origin, so only the message tells one failure from
// another.
contract::Response ServiceFailure(const Error& err) {
  return contract::BuildErrorResponse(std::string(constants::kCodeInternal), "inventory_service", err.message());
}

// Takes the whole Result so that callers can pass the processor's return value straight in.
contract::Response RowAnswer(const Result<models::InventoryResponse>& row) {
  if (!row) return ServiceFailure(row.error());
  return contract::BuildSuccessResponse(mappers::InventoryModelResponseToResponse(*row).ToJson());
}

// A plain list of rows, not wrapped in a list record.
contract::Response RowsAnswer(const Result<std::vector<models::InventoryResponse>>& rows) {
  if (!rows) return ServiceFailure(rows.error());
  // Starts as an explicit array so that no rows still produce an empty list.
  contract::Json out = contract::Json::array();
  for (const auto& r : *rows) out.push_back(mappers::InventoryModelResponseToResponse(r).ToJson());
  return contract::BuildSuccessResponse(std::move(out));
}

}  // namespace

std::shared_ptr<InventoryServiceImpl> NewInventoryService(
    std::shared_ptr<const processor::InventoryProcessor> processor) {
  return std::make_shared<InventoryServiceImpl>(std::move(processor));
}

contract::Response InventoryServiceImpl::CreateInventory(const Context& ctx,
                                                         const contract::CreateInventoryRequest& req) const {
  // The braces fill the model by position, so the values must follow the order of its fields.
  return RowAnswer(inventoryProcessor_->Create(
      ctx, models::CreateInventoryRequest{req.outlet_id, req.product_id, req.quantity, req.reorder_level}));
}

contract::Response InventoryServiceImpl::GetInventoryByID(const Context& ctx, const UUID& id) const {
  return RowAnswer(inventoryProcessor_->GetByID(ctx, id));
}

contract::Response InventoryServiceImpl::UpdateInventory(const Context& ctx, const UUID& id,
                                                         const contract::UpdateInventoryRequest& req) const {
  return RowAnswer(
      inventoryProcessor_->Update(ctx, id, models::UpdateInventoryRequest{req.quantity, req.reorder_level}));
}

contract::Response InventoryServiceImpl::DeleteInventory(const Context& ctx, const UUID& id) const {
  if (auto st = inventoryProcessor_->Delete(ctx, id); !st) return ServiceFailure(st.error());
  // No row is left to return, so the answer carries a fixed message.
  return contract::BuildSuccessResponse(contract::Json{{"message", "Inventory deleted successfully"}});
}

contract::Response InventoryServiceImpl::ListInventory(const Context& ctx,
                                                       const contract::ListInventoryRequest& req) const {
  repository::InventoryFilter filter;
  filter.outlet_id = req.outlet_id;
  filter.product_id = req.product_id;
  filter.category_id = req.category_id;
  // An absent flag counts as false, the same as one sent as false.
  filter.low_stock = req.low_stock_only.value_or(false);
  filter.zero_stock = req.zero_stock_only.value_or(false);
  filter.search = req.search;
  // Page and limit travel outside the filter, which holds only the conditions on rows.
  auto list = inventoryProcessor_->List(ctx, filter, req.page, req.limit);
  if (!list) return ServiceFailure(list.error());

  contract::ListInventoryResponse out;
  out.inventory.reserve(list->rows.size());
  for (const auto& r : list->rows) out.inventory.push_back(mappers::InventoryModelResponseToResponse(r));
  // The total comes from the processor and is separate from the number of rows copied above.
  out.total_count = list->total;
  // Page and limit are echoed from the request, not read back from the processor.
  out.page = req.page;
  out.limit = req.limit;
  // Uses the same limit that was sent to the processor, so the page count agrees with the page
  // size asked for.
  out.total_pages = util::TotalPages(list->total, req.limit);
  return contract::BuildSuccessResponse(out.ToJson());
}

// The reason is checked by the validator and stored nowhere.
contract::Response InventoryServiceImpl::AdjustInventory(const Context& ctx,
                                                         const contract::AdjustInventoryRequest& req) const {
  // Product comes before outlet here, the reverse of the create request; the delta is passed as a
  // change, not as a new quantity.
  return RowAnswer(inventoryProcessor_->AdjustQuantity(
      ctx, models::AdjustInventoryRequest{req.product_id, req.outlet_id, req.delta}));
}

contract::Response InventoryServiceImpl::GetLowStockItems(const Context& ctx, const UUID& outlet_id) const {
  // Not paged: all rows the processor returns for the outlet go into the answer.
  return RowsAnswer(inventoryProcessor_->GetLowStock(ctx, outlet_id));
}

contract::Response InventoryServiceImpl::GetZeroStockItems(const Context& ctx, const UUID& outlet_id) const {
  return RowsAnswer(inventoryProcessor_->GetZeroStock(ctx, outlet_id));
}

}  // namespace pos::service
