/*
 * Offers product operations behind an interface, with one final implementation that forwards to a
 * shared processor. Callers pass contract requests or ids and receive a Response whether the work
 * succeeded or failed, so mapping and error wrapping stay out of their code. No call leaves state
 * in the service.
 */
#pragma once
// Product requests to internal records and back; every answer is the envelope.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/product_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/processor/product_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class ProductService {
 public:
  virtual ~ProductService() = default;
  // info is needed for its organization id, which goes into the new product's model.
  virtual contract::Response CreateProduct(const Context& ctx, const appcontext::ContextInfo& info,
                                           const contract::CreateProductRequest& req) const = 0;
  virtual contract::Response UpdateProduct(const Context& ctx, const UUID& id,
                                           const contract::UpdateProductRequest& req) const = 0;
  // Success carries a message, not the deleted product.
  virtual contract::Response DeleteProduct(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response GetProductByID(const Context& ctx, const UUID& id) const = 0;
  // The answer holds the products found together with the total count, page, limit and number of
  // pages.
  virtual contract::Response ListProducts(const Context& ctx, const contract::ListProductsRequest& req) const = 0;
};

class ProductServiceImpl final : public ProductService {
 public:
  explicit ProductServiceImpl(std::shared_ptr<const processor::ProductProcessor> processor)
      : productProcessor_(std::move(processor)) {}

  contract::Response CreateProduct(const Context& ctx, const appcontext::ContextInfo& info,
                                   const contract::CreateProductRequest& req) const override;
  contract::Response UpdateProduct(const Context& ctx, const UUID& id,
                                   const contract::UpdateProductRequest& req) const override;
  contract::Response DeleteProduct(const Context& ctx, const UUID& id) const override;
  contract::Response GetProductByID(const Context& ctx, const UUID& id) const override;
  contract::Response ListProducts(const Context& ctx, const contract::ListProductsRequest& req) const override;

 private:
  // Must not be null, since the methods dereference it unchecked; const restricts them to the
  // processor's const methods.
  std::shared_ptr<const processor::ProductProcessor> productProcessor_;
};

std::shared_ptr<ProductServiceImpl> NewProductService(std::shared_ptr<const processor::ProductProcessor> processor);

}  // namespace pos::service
