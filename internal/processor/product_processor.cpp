/*
 * Creates, changes, deletes, reads and lists products, along with their variants and their stock
 * rows per outlet. Create and update first lock the SKU and name they are about to store, then run
 * their checks and writes in one unit of work through the private methods of the same names.
 * Delete, read and list take no such lock. The organization used for ownership comes from the
 * request context, though a create stores the one named in its request. Create, update and the
 * single read answer from a lookup that includes the category.
 */
#include "internal/processor/product_processor.hpp"

#include "internal/mappers/product_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/processor/product_variant_processor.hpp"
#include "internal/util/paging.hpp"

namespace pos::processor {
namespace {

// The values whose uniqueness a write of these members must keep: a non-empty
// SKU and the name, each within the organization.
std::vector<db::ValueKey> UniqueKeys(const UUID& org_id, const std::optional<std::string>& sku,
                                     const std::optional<std::string>& name) {
  // The organization is part of each key, so two organizations storing the same SKU or name do not
  // wait for each other. For a SKU of "A1" and a name of "Tea" the result is two keys; for an
  // empty SKU and no name it is none.
  const std::string org = util::ToString(org_id);
  std::vector<db::ValueKey> keys;
  // Empty SKUs are not held unique, so they get no key; create and update skip the SKU check for
  // them in the same way.
  if (sku && !sku->empty()) keys.push_back(db::ValueKey("products.sku", {org, *sku}));
  // A create passes its name as a plain string, which becomes a set optional, so it always locks a
  // name. An update does so only when it sends one.
  if (name) keys.push_back(db::ValueKey("products.name", {org, *name}));
  return keys;
}

}  // namespace

std::shared_ptr<ProductProcessorImpl> NewProductProcessorImpl(
    std::shared_ptr<const repository::ProductRepository> products,
    std::shared_ptr<const repository::CategoryRepository> categories,
    std::shared_ptr<const repository::ProductVariantRepository> variants,
    std::shared_ptr<const repository::InventoryRepository> inventory,
    std::shared_ptr<const repository::OutletRepository> outlets, std::shared_ptr<const db::TxManager> tx) {
  return std::make_shared<ProductProcessorImpl>(std::move(products), std::move(categories), std::move(variants),
                                                std::move(inventory), std::move(outlets), std::move(tx));
}

// A category that cannot be found and one of another organization both fail as "invalid category".
// The organization is the caller's, from the context.
Status ProductProcessorImpl::checkCategory(const Context& ctx, const UUID& category_id) const {
  auto category = OwnedBy(categoryRepo_->GetByID(ctx, category_id), CallerOrganization(ctx), "invalid category");
  if (!category) return Fail(category.error());
  return Ok();
}

// exclude_id leaves one product out of the search: nothing on create, the product itself on
// update. A failed query is an error, not a free SKU.
Status ProductProcessorImpl::skuFree(const Context& ctx, const UUID& org_id, const std::string& sku,
                                     const std::optional<UUID>& exclude_id) const {
  auto taken = productRepo_->ExistsBySKU(ctx, org_id, sku, exclude_id);
  if (!taken) return Fail(taken.error().Wrap("failed to check SKU uniqueness"));
  if (*taken) return Fail("product with SKU '" + sku + "' already exists for this organization");
  return Ok();
}

// Follows the same pattern as skuFree. The answer holds for the rest of the unit of work only
// because the callers have locked the name beforehand.
Status ProductProcessorImpl::nameFree(const Context& ctx, const UUID& org_id, const std::string& name,
                                      const std::optional<UUID>& exclude_id) const {
  auto taken = productRepo_->ExistsByName(ctx, org_id, name, exclude_id);
  if (!taken) return Fail(taken.error().Wrap("failed to check product name uniqueness"));
  if (*taken) return Fail("product with name '" + name + "' already exists for this organization");
  return Ok();
}

// Writes one stock row per outlet of the product's organization, each with the full initial stock
// and not a share of it. With 3 outlets and an InitialStock of 10, three rows of 10 are written,
// 30 in all.
Status ProductProcessorImpl::createStockRows(const Context& ctx, const entities::Product& product,
                                             const models::CreateProductRequest& req) const {
  auto outlets = outletRepo_->GetByOrganizationID(ctx, product.OrganizationID);
  if (!outlets) return Fail(outlets.error().Wrap("failed to get outlets for organization"));
  // With no outlet there is nowhere to keep stock, so this is an error. As it runs inside create's
  // unit of work, the product is not kept either.
  if (outlets->empty()) return Fail("no outlets found for organization");
  std::vector<entities::Inventory> rows;
  rows.reserve(outlets->size());
  for (const auto& o : *outlets) {
    entities::Inventory r;
    r.OutletID = o.ID;
    r.ProductID = product.ID;
    // Stock and reorder level start at 0 when the request leaves them out.
    r.Quantity = req.InitialStock.value_or(0);
    r.ReorderLevel = req.ReorderLevel.value_or(0);
    rows.push_back(std::move(r));
  }
  if (auto st = inventoryRepo_->BulkCreate(ctx, rows); !st) {
    return Fail(st.error().Wrap("failed to bulk create inventory records"));
  }
  return Ok();
}

// The product, its variants and its stock rows are written as one unit of
// work: a failure at any step leaves none of them behind.
Result<models::ProductResponse> ProductProcessorImpl::CreateProduct(const Context& ctx,
                                                                    const models::CreateProductRequest& req) const {
  return txManager_->WithLockedValues<models::ProductResponse>(
      ctx, UniqueKeys(req.OrganizationID, req.SKU, req.Name), [&](const Context& tx) { return create(tx, req); });
}

// Runs inside the unit of work, with the SKU and name locked. The category, SKU and name are
// checked before the first write; the product comes next because the variants and stock rows need
// its ID.
Result<models::ProductResponse> ProductProcessorImpl::create(const Context& ctx,
                                                             const models::CreateProductRequest& req) const {
  if (auto st = checkCategory(ctx, req.CategoryID); !st) return Fail(st.error());
  if (req.SKU && !req.SKU->empty()) {
    if (auto st = skuFree(ctx, req.OrganizationID, *req.SKU, std::nullopt); !st) return Fail(st.error());
  }
  if (auto st = nameFree(ctx, req.OrganizationID, req.Name, std::nullopt); !st) return Fail(st.error());

  entities::Product p;
  p.OrganizationID = req.OrganizationID;
  p.CategoryID = req.CategoryID;
  p.SKU = req.SKU;
  p.Name = req.Name;
  p.Description = req.Description;
  p.Price = req.Price;
  // A cost of zero or less is stored as 0: -5 becomes 0, while 3 stays 3.
  p.Cost = req.Cost > 0 ? req.Cost : 0;
  p.BusinessType = req.BusinessType.empty() ? "restaurant" : req.BusinessType;
  p.ImageURL = req.ImageURL;
  // An absent and an empty printer type both become "kitchen". The presence test must come first,
  // as the value is dereferenced after it.
  p.PrinterType = req.PrinterType && !req.PrinterType->empty() ? *req.PrinterType : "kitchen";
  // JSON null is replaced by an empty object, so the new row holds an object even when no metadata
  // is sent; the variants below do the same.
  p.Metadata = req.Metadata.value.is_null() ? db::JsonMap{db::Json::object()} : req.Metadata;
  p.IsActive = true;
  if (auto st = productRepo_->Create(ctx, p); !st) return Fail(st.error().Wrap("failed to create product"));

  for (const auto& v : req.Variants) {
    // Checked per variant after the earlier ones have been inserted, so a name repeated within the
    // request can be found too. A failure here undoes the product and the variants written so far.
    if (auto st = VariantNameFree(ctx, *variantRepo_, p.ID, v.Name, std::nullopt); !st) return Fail(st.error());
    entities::ProductVariant row;
    row.ProductID = p.ID;
    row.Name = v.Name;
    row.PriceModifier = v.PriceModifier;
    row.Cost = v.Cost;
    row.Metadata = v.Metadata.value.is_null() ? db::JsonMap{db::Json::object()} : v.Metadata;
    if (auto st = variantRepo_->Create(ctx, row); !st) return Fail(st.error().Wrap("failed to create product variant"));
  }

  // Stock rows are made only on request. Their errors get a second prefix, as in "failed to create
  // inventory records" around "no outlets found for organization".
  if (req.CreateInventory) {
    if (auto st = createStockRows(ctx, p, req); !st) return Fail(st.error().Wrap("failed to create inventory records"));
  }

  // The entity p was filled from the request and has only the category's ID, so the answer is read
  // back with the category.
  auto created = productRepo_->GetWithCategory(ctx, p.ID);
  if (!created) return Fail(created.error().Wrap("failed to retrieve created product"));
  return mappers::ProductEntityToResponse(*created);
}

// Only a product of the caller's organization is changed: its values are locked there.
Result<models::ProductResponse> ProductProcessorImpl::UpdateProduct(const Context& ctx, const UUID& id,
                                                                    const models::UpdateProductRequest& req) const {
  return txManager_->WithLockedValues<models::ProductResponse>(
      ctx, UniqueKeys(CallerOrganization(ctx), req.SKU, req.Name), [&](const Context& tx) { return update(tx, id, req); });
}

// Runs inside the unit of work: ownership first, then the checks of the values that change, then
// the product row and last the reorder levels. A failure in the later steps also undoes the
// product's own changes.
Result<models::ProductResponse> ProductProcessorImpl::update(const Context& ctx, const UUID& id,
                                                             const models::UpdateProductRequest& req) const {
  auto product = OwnProduct(ctx, *productRepo_, id);
  if (!product) return Fail(product.error().Wrap("product not found"));
  if (req.CategoryID) {
    if (auto st = checkCategory(ctx, *req.CategoryID); !st) return Fail(st.error());
  }
  // A product without a stored SKU compares as empty, so any non-empty SKU sent for it is checked.
  // Sending the stored SKU again skips the check.
  if (req.SKU && !req.SKU->empty() && *req.SKU != product->SKU.value_or("")) {
    if (auto st = skuFree(ctx, product->OrganizationID, *req.SKU, product->ID); !st) return Fail(st.error());
  }
  if (req.Name && *req.Name != product->Name) {
    if (auto st = nameFree(ctx, product->OrganizationID, *req.Name, product->ID); !st) return Fail(st.error());
  }

  // Only what the request changes is written, so concurrent changes of the
  // other columns survive.
  db::Filters sets;
  if (req.CategoryID) sets.emplace_back("category_id", db::ToParam(*req.CategoryID));
  if (req.SKU) sets.emplace_back("sku", db::ToParam(*req.SKU));
  if (req.Name) sets.emplace_back("name", db::ToParam(*req.Name));
  if (req.Description) sets.emplace_back("description", db::ToParam(*req.Description));
  if (req.Price) sets.emplace_back("price", db::ToParam(*req.Price));
  if (req.Cost) sets.emplace_back("cost", db::ToParam(*req.Cost));
  if (req.ImageURL) sets.emplace_back("image_url", db::ToParam(*req.ImageURL));
  if (req.PrinterType) sets.emplace_back("printer_type", db::ToParam(*req.PrinterType));
  // Metadata is merged with the stored object rather than replacing it. Null, a value that is not
  // an object, or an empty object leaves the column alone, so sending {} does not clear it.
  if (req.Metadata.value.is_object() && !req.Metadata.value.empty()) {
    sets.emplace_back("metadata", db::ToParam(MergeMetadata(product->Metadata, req.Metadata)));
  }
  if (req.IsActive) sets.emplace_back("is_active", db::ToParam(*req.IsActive));
  if (auto st = productRepo_->UpdateColumns(ctx, id, sets); !st)
    return Fail(st.error().Wrap("failed to update product"));

  // The reorder level is kept in the stock rows, not in the product, so one value from the request
  // is written to every row found for it. A product without stock rows passes with nothing
  // changed.
  if (req.ReorderLevel) {
    // Wrapped in a lambda so that a failed read and a failed write both leave through one place
    // and get the same outer message.
    auto reorder = [&]() -> Status {
      auto rows = inventoryRepo_->GetByProduct(ctx, id);
      if (!rows) return Fail(rows.error().Wrap("failed to get inventory records for product"));
      for (const auto& r : *rows) {
        if (auto st = inventoryRepo_->UpdateReorderLevel(ctx, r.ID, *req.ReorderLevel); !st) {
          return Fail(st.error().Wrap("failed to update inventory reorder level"));
        }
      }
      return Ok();
    };
    if (auto st = reorder(); !st) return Fail(st.error().Wrap("failed to update reorder levels"));
  }

  auto updated = productRepo_->GetWithCategory(ctx, id);
  if (!updated) return Fail(updated.error().Wrap("failed to retrieve updated product"));
  return mappers::ProductEntityToResponse(*updated);
}

// Refuses to delete a product that still has stock rows or order items. Ownership is settled
// first, so another organization's product is answered as not found and nothing about its
// relations is told.
Status ProductProcessorImpl::DeleteProduct(const Context& ctx, const UUID& id) const {
  auto product = OwnProduct(ctx, *productRepo_, id);
  if (!product) return Fail(product.error().Wrap("product not found"));
  auto stock = inventoryRepo_->ExistsByProduct(ctx, id);
  if (!stock) return Fail(stock.error().Wrap("failed to check product relations"));
  if (*stock) return Fail("cannot delete product: it has inventory records associated with it");
  // Asked only after the stock check has passed, so a product with both kinds of relation is
  // reported for its inventory. In both checks a failed query stops the deletion.
  auto items = productRepo_->HasOrderItems(ctx, id);
  if (!items) return Fail(items.error().Wrap("failed to check product relations"));
  if (*items) return Fail("cannot delete product: it has order items associated with it");
  if (auto st = productRepo_->Delete(ctx, id); !st) return Fail(st.error().Wrap("failed to delete product"));
  return Ok();
}

Result<models::ProductResponse> ProductProcessorImpl::GetProductByID(const Context& ctx, const UUID& id) const {
  // Uses OwnedBy rather than OwnProduct because the answer needs the lookup that includes the
  // category.
  auto product = OwnedBy(productRepo_->GetWithCategory(ctx, id), CallerOrganization(ctx), "product not found");
  if (!product) return Fail(product.error());
  return mappers::ProductEntityToResponse(*product);
}

// The list never leaves the caller's organization: another organization's id
// gives an empty page.
Result<ProductList> ProductProcessorImpl::ListProducts(const Context& ctx, const repository::ProductFilter& filter,
                                                       std::int64_t page, std::int64_t limit) const {
  ProductList out;
  // Returned before any query, with the total still at its initial value.
  if (filter.organization_id != CallerOrganization(ctx)) return out;
  auto rows = productRepo_->List(ctx, filter, limit, util::PageOffset(page, limit));
  if (!rows) return Fail(rows.error().Wrap("failed to list products"));
  out.total = rows->total;
  for (const auto& p : rows->rows) out.products.push_back(mappers::ProductEntityToResponse(p));
  return out;
}

}  // namespace pos::processor
