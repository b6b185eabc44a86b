/*
 * Copies variants between row, internal record and HTTP body by position, with no defaults or
 * checks. The product mapper calls these for the variants nested in a product.
 */
#include "internal/mappers/product_variant_mapper.hpp"

namespace pos::mappers {

models::ProductVariantResponse ProductVariantEntityToResponse(const entities::ProductVariant& v) {
  // PriceModifier and Cost stand next to each other, so swapping them could go unnoticed by the
  // compiler.
  return models::ProductVariantResponse{v.ID,   v.ProductID, v.Name,      v.PriceModifier,
                                        v.Cost, v.Metadata,  v.CreatedAt, v.UpdatedAt};
}

contract::ProductVariantResponse ProductVariantModelResponseToResponse(const models::ProductVariantResponse& v) {
  return contract::ProductVariantResponse{v.ID,   v.ProductID, v.Name,      v.PriceModifier,
                                          v.Cost, v.Metadata,  v.CreatedAt, v.UpdatedAt};
}

models::CreateProductVariantRequest CreateProductVariantRequestToModel(const contract::CreateProductVariantRequest& r) {
  // product_id passes as sent, also for variants nested in a new product.
  return models::CreateProductVariantRequest{r.product_id, r.name, r.price_modifier, r.cost, r.metadata};
}

models::UpdateProductVariantRequest UpdateProductVariantRequestToModel(const contract::UpdateProductVariantRequest& r) {
  // No product_id is carried, so this record can't move a variant to another product.
  return models::UpdateProductVariantRequest{r.name, r.price_modifier, r.cost, r.metadata};
}

}  // namespace pos::mappers
