#pragma once
// Product rules: names and SKUs unique within the organization (checked and
// written under locks on the values), creation with
// variants and stock rows as one unit of work, metadata merged on update,
// deletes refused while stock rows or order items refer to the product.
#include <memory>
#include <vector>

#include "internal/db/transaction.hpp"
#include "internal/models/product_model.hpp"
#include "internal/repository/category_repository.hpp"
#include "internal/repository/inventory_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/product_repository.hpp"
#include "internal/repository/product_variant_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// A default-constructed list is an empty result: no products and a total of 0. The total is
// separate from products.size() because ListProducts takes a page and a limit, so the vector can
// hold fewer entries than the filter matches.
struct ProductList {
  std::vector<models::ProductResponse> products;
  std::int64_t total = 0;
};

class ProductProcessor {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~ProductProcessor() = default;
  virtual Result<models::ProductResponse> CreateProduct(const Context& ctx,
                                                        const models::CreateProductRequest& req) const = 0;
  virtual Result<models::ProductResponse> UpdateProduct(const Context& ctx, const UUID& id,
                                                        const models::UpdateProductRequest& req) const = 0;
  virtual Status DeleteProduct(const Context& ctx, const UUID& id) const = 0;
  virtual Result<models::ProductResponse> GetProductByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<ProductList> ListProducts(const Context& ctx, const repository::ProductFilter& filter,
                                           std::int64_t page, std::int64_t limit) const = 0;
};

class ProductProcessorImpl final : public ProductProcessor {
 public:
  // The pointers are moved into the members as given, without a null check, so callers must supply
  // all six. Ownership is shared: the repositories stay alive at least as long as this processor.
  ProductProcessorImpl(std::shared_ptr<const repository::ProductRepository> products,
                       std::shared_ptr<const repository::CategoryRepository> categories,
                       std::shared_ptr<const repository::ProductVariantRepository> variants,
                       std::shared_ptr<const repository::InventoryRepository> inventory,
                       std::shared_ptr<const repository::OutletRepository> outlets,
                       std::shared_ptr<const db::TxManager> tx)
      : productRepo_(std::move(products)),
        categoryRepo_(std::move(categories)),
        variantRepo_(std::move(variants)),
        inventoryRepo_(std::move(inventory)),
        outletRepo_(std::move(outlets)),
        txManager_(std::move(tx)) {}

  Result<models::ProductResponse> CreateProduct(const Context& ctx,
                                                const models::CreateProductRequest& req) const override;
  Result<models::ProductResponse> UpdateProduct(const Context& ctx, const UUID& id,
                                                const models::UpdateProductRequest& req) const override;
  Status DeleteProduct(const Context& ctx, const UUID& id) const override;
  Result<models::ProductResponse> GetProductByID(const Context& ctx, const UUID& id) const override;
  Result<ProductList> ListProducts(const Context& ctx, const repository::ProductFilter& filter, std::int64_t page,
                                   std::int64_t limit) const override;

 private:
  // CreateProduct and UpdateProduct inside their units of work.
  Result<models::ProductResponse> create(const Context& ctx, const models::CreateProductRequest& req) const;
  Result<models::ProductResponse> update(const Context& ctx, const UUID& id,
                                         const models::UpdateProductRequest& req) const;
  Status checkCategory(const Context& ctx, const UUID& category_id) const;
  Status skuFree(const Context& ctx, const UUID& org_id, const std::string& sku,
                 const std::optional<UUID>& exclude_id) const;
  Status nameFree(const Context& ctx, const UUID& org_id, const std::string& name,
                  const std::optional<UUID>& exclude_id) const;
  Status createStockRows(const Context& ctx, const entities::Product& product,
                         const models::CreateProductRequest& req) const;

  std::shared_ptr<const repository::ProductRepository> productRepo_;
  std::shared_ptr<const repository::CategoryRepository> categoryRepo_;
  std::shared_ptr<const repository::ProductVariantRepository> variantRepo_;
  std::shared_ptr<const repository::InventoryRepository> inventoryRepo_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
  std::shared_ptr<const db::TxManager> txManager_;
};

// Takes its arguments in the constructor's order and returns the concrete type, which converts to
// a shared_ptr of the interface.
std::shared_ptr<ProductProcessorImpl> NewProductProcessorImpl(
    std::shared_ptr<const repository::ProductRepository> products,
    std::shared_ptr<const repository::CategoryRepository> categories,
    std::shared_ptr<const repository::ProductVariantRepository> variants,
    std::shared_ptr<const repository::InventoryRepository> inventory,
    std::shared_ptr<const repository::OutletRepository> outlets, std::shared_ptr<const db::TxManager> tx);

}  // namespace pos::processor
