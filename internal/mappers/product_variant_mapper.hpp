/*
 * Declares stateless variant conversions, two for answers and two for requests. The product mapper
 * uses the answer pair and the create converter for nested variants.
 */
#pragma once
// Variant conversions between rows, internal records and bodies, member for member.
#include "internal/contract/product_variant_contract.hpp"
#include "internal/entities/product_entity.hpp"
#include "internal/models/product_variant_model.hpp"

namespace pos::mappers {

models::ProductVariantResponse ProductVariantEntityToResponse(const entities::ProductVariant& v);
contract::ProductVariantResponse ProductVariantModelResponseToResponse(const models::ProductVariantResponse& v);
// Metadata passes as received here; the null replacement in the product mapper covers the
// product's own metadata only.
models::CreateProductVariantRequest CreateProductVariantRequestToModel(const contract::CreateProductVariantRequest& r);
models::UpdateProductVariantRequest UpdateProductVariantRequestToModel(const contract::UpdateProductVariantRequest& r);

}  // namespace pos::mappers
