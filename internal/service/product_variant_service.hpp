/*
 * Puts variant operations behind an interface whose final implementation relies on a shared
 * processor. Create and update take contract requests, the other calls take ids, and all give back
 * a Response that already covers failure. The service stores nothing about a variant between
 * calls.
 */
#pragma once
// Variant requests to internal records and back; every answer is the envelope.
// No route binds it yet: variants are reached through their products.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/product_variant_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/processor/product_variant_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class ProductVariantService {
 public:
  virtual ~ProductVariantService() = default;
  // info is part of the interface, though the implementation leaves it unnamed and reads the
  // organization from neither it nor the request.
  virtual contract::Response CreateProductVariant(const Context& ctx, const appcontext::ContextInfo& info,
                                                  const contract::CreateProductVariantRequest& req) const = 0;
  virtual contract::Response UpdateProductVariant(const Context& ctx, const UUID& id,
                                                  const contract::UpdateProductVariantRequest& req) const = 0;
  // Takes the variant's own id, while GetProductVariantsByProductID takes its product's; both are
  // UUIDs, so the compiler can't tell them apart.
  virtual contract::Response DeleteProductVariant(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response GetProductVariantByID(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response GetProductVariantsByProductID(const Context& ctx, const UUID& product_id) const = 0;
};

class ProductVariantServiceImpl final : public ProductVariantService {
 public:
  // The pointer is taken by value and moved in, so a caller can keep its own copy or give it up.
  explicit ProductVariantServiceImpl(std::shared_ptr<const processor::ProductVariantProcessor> processor)
      : variantProcessor_(std::move(processor)) {}

  contract::Response CreateProductVariant(const Context& ctx, const appcontext::ContextInfo& info,
                                          const contract::CreateProductVariantRequest& req) const override;
  contract::Response UpdateProductVariant(const Context& ctx, const UUID& id,
                                          const contract::UpdateProductVariantRequest& req) const override;
  contract::Response DeleteProductVariant(const Context& ctx, const UUID& id) const override;
  contract::Response GetProductVariantByID(const Context& ctx, const UUID& id) const override;
  contract::Response GetProductVariantsByProductID(const Context& ctx, const UUID& product_id) const override;

 private:
  // Must not be null, since the methods dereference it unchecked.
  std::shared_ptr<const processor::ProductVariantProcessor> variantProcessor_;
};

std::shared_ptr<ProductVariantServiceImpl> NewProductVariantService(
    std::shared_ptr<const processor::ProductVariantProcessor> processor);

}  // namespace pos::service
