#include "internal/processor/product_variant_processor.hpp"

#include "internal/mappers/product_variant_mapper.hpp"
#include "internal/processor/processor_util.hpp"

namespace pos::processor {

namespace {

db::ValueKey NameKey(const UUID& product_id, std::string_view name) {
  return db::ValueKey("product_variants.name", {util::ToString(product_id), name});
}

}  // namespace

std::shared_ptr<ProductVariantProcessorImpl> NewProductVariantProcessorImpl(
    std::shared_ptr<const repository::ProductVariantRepository> variants,
    std::shared_ptr<const repository::ProductRepository> products, std::shared_ptr<const db::TxManager> tx) {
  return std::make_shared<ProductVariantProcessorImpl>(std::move(variants), std::move(products), std::move(tx));
}

Status VariantNameFree(const Context& ctx, const repository::ProductVariantRepository& repo, const UUID& product_id,
                       const std::string& name, const std::optional<UUID>& exclude_id) {
  // exclude_id names a variant that should not count as a clash, so an updated variant does not
  // collide with itself. A failed query is reported as a failure and not taken as a free name.
  auto taken = repo.ExistsByName(ctx, product_id, name, exclude_id);
  if (!taken) return Fail(taken.error().Wrap("failed to check variant name uniqueness"));
  if (*taken) return Fail("variant with name '" + name + "' already exists for this product");
  return Ok();
}

db::JsonMap MergeMetadata(const db::JsonMap& stored, const db::JsonMap& update) {
  db::JsonMap out = stored;
  // Anything but an object, such as null or an array, is dropped here, since keys can be assigned
  // only into an object.
  if (!out.value.is_object()) out.value = db::Json::object();
  if (update.value.is_object()) {
    // The merge is one level deep. Stored {"a":1,"b":2} with update {"b":3,"c":4} gives
    // {"a":1,"b":3,"c":4}. A nested object is replaced whole, and a key sent as null is stored as
    // null, not removed.
    for (auto it = update.value.begin(); it != update.value.end(); ++it) out.value[it.key()] = it.value();
  }
  return out;
}

// A variant belongs to the organization of its product.
Result<entities::ProductVariant> ProductVariantProcessorImpl::ownVariant(const Context& ctx, const UUID& id) const {
  auto variant = variantRepo_->GetByID(ctx, id);
  if (!variant) return Fail(variant.error().Wrap("product variant not found"));
  auto product = OwnProduct(ctx, *productRepo_, variant->ProductID);
  if (!product) {
    // Starts from a fresh not-found error, so the product's own error text does not reveal that
    // the variant exists under another organization. Other failures keep their cause below.
    if (product.error().is(ErrRecordNotFound())) return Fail(ErrRecordNotFound().Wrap("product variant not found"));
    return Fail(product.error().Wrap("product variant not found"));
  }
  return variant;
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::CreateProductVariant(
    const Context& ctx, const models::CreateProductVariantRequest& req) const {
  return txManager_->WithLockedValues<models::ProductVariantResponse>(
      ctx, {NameKey(req.ProductID, req.Name)}, [&](const Context& tx) { return create(tx, req); });
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::create(
    const Context& ctx, const models::CreateProductVariantRequest& req) const {
  auto product = OwnProduct(ctx, *productRepo_, req.ProductID);
  if (!product) return Fail(product.error().Wrap("invalid product"));
  if (auto st = VariantNameFree(ctx, *variantRepo_, product->ID, req.Name, std::nullopt); !st) {
    return Fail(st.error());
  }
  entities::ProductVariant v;
  v.ProductID = product->ID;
  v.Name = req.Name;
  v.PriceModifier = req.PriceModifier;
  v.Cost = req.Cost;
  v.Metadata = req.Metadata.value.is_null() ? db::JsonMap{db::Json::object()} : req.Metadata;
  if (auto st = variantRepo_->Create(ctx, v); !st) return Fail(st.error().Wrap("failed to create product variant"));
  return mappers::ProductVariantEntityToResponse(v);
}

// The name is locked in the variant's product, which only its row tells.
Result<models::ProductVariantResponse> ProductVariantProcessorImpl::UpdateProductVariant(
    const Context& ctx, const UUID& id, const models::UpdateProductVariantRequest& req) const {
  std::vector<db::ValueKey> keys;
  if (req.Name) {
    auto variant = ownVariant(ctx, id);
    if (!variant) return Fail(variant.error());
    keys.push_back(NameKey(variant->ProductID, *req.Name));
  }
  return txManager_->WithLockedValues<models::ProductVariantResponse>(
      ctx, std::move(keys), [&](const Context& tx) { return update(tx, id, req); });
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::update(
    const Context& ctx, const UUID& id, const models::UpdateProductVariantRequest& req) const {
  auto variant = ownVariant(ctx, id);
  if (!variant) return Fail(variant.error());
  if (req.Name && *req.Name != variant->Name) {
    if (auto st = VariantNameFree(ctx, *variantRepo_, variant->ProductID, *req.Name, variant->ID); !st) {
      return Fail(st.error());
    }
  }
  db::Filters sets;
  if (req.Name) sets.emplace_back("name", db::ToParam(*req.Name));
  if (req.PriceModifier) sets.emplace_back("price_modifier", db::ToParam(*req.PriceModifier));
  if (req.Cost) sets.emplace_back("cost", db::ToParam(*req.Cost));
  if (!req.Metadata.value.is_null()) {
    sets.emplace_back("metadata", db::ToParam(MergeMetadata(variant->Metadata, req.Metadata)));
  }
  if (auto st = variantRepo_->UpdateColumns(ctx, id, sets); !st) {
    return Fail(st.error().Wrap("failed to update product variant"));
  }
  auto saved = variantRepo_->GetByID(ctx, id);
  if (!saved) return Fail(saved.error().Wrap("failed to update product variant"));
  return mappers::ProductVariantEntityToResponse(*saved);
}

Status ProductVariantProcessorImpl::DeleteProductVariant(const Context& ctx, const UUID& id) const {
  // The repository's delete takes only the id, so this check is what confines it to the caller's
  // organization.
  auto variant = ownVariant(ctx, id);
  if (!variant) return Fail(variant.error());
  if (auto st = variantRepo_->Delete(ctx, id); !st) return Fail(st.error().Wrap("failed to delete product variant"));
  return Ok();
}

Result<models::ProductVariantResponse> ProductVariantProcessorImpl::GetProductVariantByID(const Context& ctx,
                                                                                          const UUID& id) const {
  auto variant = ownVariant(ctx, id);
  if (!variant) return Fail(variant.error());
  return mappers::ProductVariantEntityToResponse(*variant);
}

Result<std::vector<models::ProductVariantResponse>> ProductVariantProcessorImpl::GetProductVariantsByProductID(
    const Context& ctx, const UUID& product_id) const {
  std::vector<models::ProductVariantResponse> out;
  // Another organization's product lists like one without variants.
  auto product = OwnProduct(ctx, *productRepo_, product_id);
  if (!product) {
    // Only not-found becomes an empty list; any other lookup failure is still reported, so an
    // outage does not look like a product without variants.
    if (product.error().is(ErrRecordNotFound())) return out;
    return Fail(product.error().Wrap("failed to get product variants"));
  }
  auto variants = variantRepo_->GetByProductID(ctx, product_id);
  if (!variants) return Fail(variants.error().Wrap("failed to get product variants"));
  for (const auto& v : *variants) out.push_back(mappers::ProductVariantEntityToResponse(v));
  return out;
}

}  // namespace pos::processor
