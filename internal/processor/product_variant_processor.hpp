#pragma once
// Variant rules: names unique within their product (checked and written under
// a lock on the name), metadata merged on update,
// and only variants of the caller's organization's products.
#include <memory>
#include <vector>

#include "internal/db/transaction.hpp"
#include "internal/models/product_variant_model.hpp"
#include "internal/repository/product_repository.hpp"
#include "internal/repository/product_variant_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

class ProductVariantProcessor {
 public:
  virtual ~ProductVariantProcessor() = default;
  virtual Result<models::ProductVariantResponse> CreateProductVariant(
      const Context& ctx, const models::CreateProductVariantRequest& req) const = 0;
  // Fields left out of the request keep their stored values. The answer is read back after the
  // write, so it shows the whole variant and not just the changed fields.
  virtual Result<models::ProductVariantResponse> UpdateProductVariant(
      const Context& ctx, const UUID& id, const models::UpdateProductVariantRequest& req) const = 0;
  virtual Status DeleteProductVariant(const Context& ctx, const UUID& id) const = 0;
  virtual Result<models::ProductVariantResponse> GetProductVariantByID(const Context& ctx, const UUID& id) const = 0;
  // An unknown product gives an empty list, so callers cannot use this to test whether a product
  // exists.
  virtual Result<std::vector<models::ProductVariantResponse>> GetProductVariantsByProductID(
      const Context& ctx, const UUID& product_id) const = 0;
};

class ProductVariantProcessorImpl final : public ProductVariantProcessor {
 public:
  ProductVariantProcessorImpl(std::shared_ptr<const repository::ProductVariantRepository> variants,
                              std::shared_ptr<const repository::ProductRepository> products,
                              std::shared_ptr<const db::TxManager> tx)
      : variantRepo_(std::move(variants)), productRepo_(std::move(products)), txManager_(std::move(tx)) {}

  Result<models::ProductVariantResponse> CreateProductVariant(
      const Context& ctx, const models::CreateProductVariantRequest& req) const override;
  Result<models::ProductVariantResponse> UpdateProductVariant(
      const Context& ctx, const UUID& id, const models::UpdateProductVariantRequest& req) const override;
  Status DeleteProductVariant(const Context& ctx, const UUID& id) const override;
  Result<models::ProductVariantResponse> GetProductVariantByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<models::ProductVariantResponse>> GetProductVariantsByProductID(
      const Context& ctx, const UUID& product_id) const override;

 private:
  Result<entities::ProductVariant> ownVariant(const Context& ctx, const UUID& id) const;
  // CreateProductVariant and UpdateProductVariant inside their units of work.
  Result<models::ProductVariantResponse> create(const Context& ctx,
                                                const models::CreateProductVariantRequest& req) const;
  Result<models::ProductVariantResponse> update(const Context& ctx, const UUID& id,
                                                const models::UpdateProductVariantRequest& req) const;

  std::shared_ptr<const repository::ProductVariantRepository> variantRepo_;
  std::shared_ptr<const repository::ProductRepository> productRepo_;
  std::shared_ptr<const db::TxManager> txManager_;
};

std::shared_ptr<ProductVariantProcessorImpl> NewProductVariantProcessorImpl(
    std::shared_ptr<const repository::ProductVariantRepository> variants,
    std::shared_ptr<const repository::ProductRepository> products, std::shared_ptr<const db::TxManager> tx);

// The variant name must be free within the product (texts shared with product creation).
Status VariantNameFree(const Context& ctx, const repository::ProductVariantRepository& repo, const UUID& product_id,
                       const std::string& name, const std::optional<UUID>& exclude_id);

// Keys of `update` replace the same keys of `stored` (an absent map starts
// empty); other stored keys stay.
db::JsonMap MergeMetadata(const db::JsonMap& stored, const db::JsonMap& update);

}  // namespace pos::processor
