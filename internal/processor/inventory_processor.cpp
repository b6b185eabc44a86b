/*
 * Manages stock rows, which pair a product with an outlet, and keeps callers to the outlets of
 * their own organization. A row is judged by its outlet: some calls look the outlet up through
 * isOwnOutlet, others compare the organization of the outlet loaded with the row. Lookups by row
 * id or by pair answer another organization's row as not found, while list calls answer a foreign
 * outlet with an empty list. Calls that write by product and outlet check both first, and calls
 * that write by row id go through ownRow.
 */
#include "internal/processor/inventory_processor.hpp"

#include "internal/mappers/inventory_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/util/paging.hpp"

namespace pos::processor {
namespace {

std::vector<models::InventoryResponse> Answers(const std::vector<entities::Inventory>& rows) {
  std::vector<models::InventoryResponse> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(mappers::InventoryEntityToResponse(r));
  return out;
}

}  // namespace

std::shared_ptr<InventoryProcessorImpl> NewInventoryProcessorImpl(
    std::shared_ptr<const repository::InventoryRepository> inventory,
    std::shared_ptr<const repository::ProductRepository> products,
    std::shared_ptr<const repository::OutletRepository> outlets) {
  return std::make_shared<InventoryProcessorImpl>(std::move(inventory), std::move(products), std::move(outlets));
}

// Gives three outcomes that callers must keep apart: true for an own outlet, false when the outlet
// is reported as not found, and an error when the lookup itself failed. Folding the last two
// together would show a database failure as an empty list.
Result<bool> InventoryProcessorImpl::isOwnOutlet(const Context& ctx, const UUID& outlet_id) const {
  auto outlet = OwnOutlet(ctx, *outletRepo_, outlet_id);
  if (outlet) return true;
  if (outlet.error().is(ErrRecordNotFound())) return false;
  return Fail(outlet.error());
}

// Loads a row and confirms its outlet before a change by id. Update, Delete and UpdateReorderLevel
// call it first, because the repository writes they make afterwards carry just the id and no
// organization.
Result<entities::Inventory> InventoryProcessorImpl::ownRow(const Context& ctx, const UUID& id) const {
  auto row = inventoryRepo_->GetByID(ctx, id);
  if (!row) return Fail(row.error().Wrap("inventory not found"));
  auto own = isOwnOutlet(ctx, row->OutletID);
  if (!own) return Fail(own.error().Wrap("inventory not found"));
  // Same kind and same text as for a row that does not exist, so the answer does not tell a caller
  // that the id is in use elsewhere.
  if (!*own) return Fail(ErrRecordNotFound().Wrap("inventory not found"));
  return row;
}

// Checks the product before the outlet, so when both are wrong the error names the product.
Status InventoryProcessorImpl::checkProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                     const UUID& outlet_id) const {
  if (auto p = OwnProduct(ctx, *productRepo_, product_id); !p) return Fail(p.error().Wrap("invalid product"));
  if (auto o = OwnOutlet(ctx, *outletRepo_, outlet_id); !o) return Fail(o.error().Wrap("invalid outlet"));
  return Ok();
}

Result<models::InventoryResponse> InventoryProcessorImpl::Create(const Context& ctx,
                                                                 const models::CreateInventoryRequest& req) const {
  if (auto st = checkProductAndOutlet(ctx, req.ProductID, req.OutletID); !st) return Fail(st.error());
  auto exists = inventoryRepo_->ExistsByProductAndOutlet(ctx, req.ProductID, req.OutletID);
  if (!exists) return Fail(exists.error().Wrap("failed to check existing inventory"));
  // Built once because two paths use it: the check just below and the unique violation at the
  // insert.
  const std::string taken = "inventory already exists for product " + util::ToString(req.ProductID) + " in outlet " +
                            util::ToString(req.OutletID);
  if (*exists) return Fail(taken);
  entities::Inventory row;
  row.OutletID = req.OutletID;
  row.ProductID = req.ProductID;
  row.Quantity = req.Quantity;
  row.ReorderLevel = req.ReorderLevel;
  if (auto st = inventoryRepo_->Create(ctx, row); !st) {
    // Two creations for the same pair can both pass the existence check before either inserts. The
    // database's unique rule then stops the second, which gets the same message as if the check
    // had caught it.
    if (st.error().is(ErrorKind::UniqueViolation)) return Fail(taken);
    return Fail(st.error().Wrap("failed to create inventory"));
  }
  // The read by id brings the related records the response mapper works from, which the local row
  // lacks.
  auto created = inventoryRepo_->GetWithRelations(ctx, row.ID);
  if (!created) return Fail(created.error().Wrap("failed to retrieve created inventory"));
  return mappers::InventoryEntityToResponse(*created);
}

Result<models::InventoryResponse> InventoryProcessorImpl::Update(const Context& ctx, const UUID& id,
                                                                 const models::UpdateInventoryRequest& req) const {
  auto row = ownRow(ctx, id);
  if (!row) return Fail(row.error());
  // Only the given columns are written: a concurrent adjustment of the
  // quantity survives a change of the reorder level, and the other way round.
  db::Filters sets;
  // The test is for presence, not for value: a quantity of 0 in the request is written, while an
  // absent one leaves the stored quantity alone.
  if (req.Quantity) sets.emplace_back("quantity", db::ToParam(*req.Quantity));
  if (req.ReorderLevel) sets.emplace_back("reorder_level", db::ToParam(*req.ReorderLevel));
  if (auto st = inventoryRepo_->UpdateColumns(ctx, id, sets); !st) {
    return Fail(st.error().Wrap("failed to update inventory"));
  }
  auto updated = inventoryRepo_->GetWithRelations(ctx, id);
  if (!updated) return Fail(updated.error().Wrap("failed to retrieve updated inventory"));
  return mappers::InventoryEntityToResponse(*updated);
}

Status InventoryProcessorImpl::Delete(const Context& ctx, const UUID& id) const {
  auto row = ownRow(ctx, id);
  if (!row) return Fail(row.error());
  if (auto st = inventoryRepo_->Delete(ctx, id); !st) return Fail(st.error().Wrap("failed to delete inventory"));
  return Ok();
}

// Reads the row with its outlet in one call and compares the organization here, so ownRow and its
// separate outlet lookup are not needed.
Result<models::InventoryResponse> InventoryProcessorImpl::GetByID(const Context& ctx, const UUID& id) const {
  auto row = inventoryRepo_->GetWithRelations(ctx, id);
  if (!row) return Fail(row.error().Wrap("inventory not found"));
  // The outlet came with the row: a missing one or another organization's is no row of the caller's.
  if (!row->Outlet || row->Outlet->OrganizationID != CallerOrganization(ctx)) {
    return Fail(ErrRecordNotFound().Wrap("inventory not found"));
  }
  return mappers::InventoryEntityToResponse(*row);
}

// Lists one page of a single outlet. A filter without an outlet, or with one that is not the
// caller's, gives the empty list and no error, and the stock table is not queried.
Result<models::InventoryList> InventoryProcessorImpl::List(const Context& ctx,
                                                           const repository::InventoryFilter& filter, std::int64_t page,
                                                           std::int64_t limit) const {
  models::InventoryList out;
  if (!filter.outlet_id) return out;
  auto own = isOwnOutlet(ctx, *filter.outlet_id);
  if (!own) return Fail(own.error().Wrap("failed to list inventory"));
  if (!*own) return out;
  auto rows = inventoryRepo_->List(ctx, filter, limit, util::PageOffset(page, limit));
  if (!rows) return Fail(rows.error().Wrap("failed to list inventory"));
  out.rows = Answers(rows->rows);
  out.total = rows->total;
  return out;
}

// Hands the change itself to the repository instead of reading, adding and writing here, so this
// method holds no quantity that could go stale in between.
Result<models::InventoryResponse> InventoryProcessorImpl::AdjustQuantity(
    const Context& ctx, const models::AdjustInventoryRequest& req) const {
  if (auto st = checkProductAndOutlet(ctx, req.ProductID, req.OutletID); !st) return Fail(st.error());
  auto row = inventoryRepo_->AdjustQuantity(ctx, req.ProductID, req.OutletID, req.Delta);
  if (!row) return Fail(row.error().Wrap("failed to adjust inventory quantity"));
  return mappers::InventoryEntityToResponse(*row);
}

// Shared path of the three lookups that return all matching rows of one outlet. The caller
// supplies the repository method and the failure text, and the ownership check stays in this one
// place.
Result<std::vector<models::InventoryResponse>> InventoryProcessorImpl::outletRows(const Context& ctx,
                                                                                  const UUID& outlet_id,
                                                                                  RowsLookup lookup,
                                                                                  std::string_view failure) const {
  auto own = isOwnOutlet(ctx, outlet_id);
  if (!own) return Fail(own.error().Wrap(failure));
  if (!*own) return std::vector<models::InventoryResponse>{};
  // The inner parentheses are required: a function call binds tighter than the member pointer
  // operator, so without them the line would not compile.
  auto rows = ((*inventoryRepo_).*lookup)(ctx, outlet_id);
  if (!rows) return Fail(rows.error().Wrap(failure));
  return Answers(*rows);
}

Result<std::vector<models::InventoryResponse>> InventoryProcessorImpl::GetLowStock(const Context& ctx,
                                                                                   const UUID& outlet_id) const {
  return outletRows(ctx, outlet_id, &repository::InventoryRepository::GetLowStock, "failed to get low stock inventory");
}

Result<std::vector<models::InventoryResponse>> InventoryProcessorImpl::GetZeroStock(const Context& ctx,
                                                                                    const UUID& outlet_id) const {
  return outletRows(ctx, outlet_id, &repository::InventoryRepository::GetZeroStock,
                    "failed to get zero stock inventory");
}

Result<models::InventoryResponse> InventoryProcessorImpl::GetByProductAndOutlet(const Context& ctx,
                                                                                const UUID& product_id,
                                                                                const UUID& outlet_id) const {
  // Ownership is settled before the pair is looked up, so a foreign outlet gets the same not found
  // text whether or not it stocks the product.
  auto own = isOwnOutlet(ctx, outlet_id);
  if (!own) return Fail(own.error().Wrap("inventory not found"));
  if (!*own) return Fail(ErrRecordNotFound().Wrap("inventory not found"));
  auto row = inventoryRepo_->GetByProductAndOutlet(ctx, product_id, outlet_id);
  if (!row) return Fail(row.error().Wrap("inventory not found"));
  return mappers::InventoryEntityToResponse(*row);
}

Result<std::vector<models::InventoryResponse>> InventoryProcessorImpl::GetByOutlet(const Context& ctx,
                                                                                   const UUID& outlet_id) const {
  return outletRows(ctx, outlet_id, &repository::InventoryRepository::GetByOutlet, "failed to get inventory by outlet");
}

// Only the rows at the caller's outlets.
Result<std::vector<models::InventoryResponse>> InventoryProcessorImpl::GetByProduct(const Context& ctx,
                                                                                    const UUID& product_id) const {
  auto rows = inventoryRepo_->GetByProduct(ctx, product_id);
  if (!rows) return Fail(rows.error().Wrap("failed to get inventory by product"));
  std::vector<entities::Inventory> own;
  for (const auto& r : *rows) {
    // The repository is asked by product alone, so the organization is filtered here. A row that
    // came without its outlet cannot be attributed and is dropped.
    if (r.Outlet && r.Outlet->OrganizationID == CallerOrganization(ctx)) own.push_back(r);
  }
  return Answers(own);
}

Result<models::InventoryResponse> InventoryProcessorImpl::SetQuantity(const Context& ctx, const UUID& product_id,
                                                                      const UUID& outlet_id, int quantity) const {
  // The check's error is already marked as an invalid product or outlet; the extra text says which
  // operation it stopped.
  if (auto st = checkProductAndOutlet(ctx, product_id, outlet_id); !st) {
    return Fail(st.error().Wrap("failed to set inventory quantity"));
  }
  auto row = inventoryRepo_->SetQuantity(ctx, product_id, outlet_id, quantity);
  if (!row) return Fail(row.error().Wrap("failed to set inventory quantity"));
  return mappers::InventoryEntityToResponse(*row);
}

Status InventoryProcessorImpl::UpdateReorderLevel(const Context& ctx, const UUID& id, int reorder_level) const {
  auto row = ownRow(ctx, id);
  if (!row) return Fail(row.error());
  // The repository's status is returned as it is, without the added text that Update and Delete
  // put on a failed write.
  return inventoryRepo_->UpdateReorderLevel(ctx, id, reorder_level);
}

}  // namespace pos::processor
