/*
 * Checks variant create and update requests, stopping at the first broken rule. Name is the one
 * member whose content both examine, through the shared IsBlank and CheckNameLength.
 */
#include "internal/validator/product_variant_validator.hpp"

#include "internal/validator/user_validator.hpp"
#include "internal/validator/validator_util.hpp"

namespace pos::validator {

using constants::kCodeInvalidValue;
using constants::kCodeMissingValue;

std::shared_ptr<ProductVariantValidatorImpl> NewProductVariantValidator() {
  return std::make_shared<ProductVariantValidatorImpl>();
}

std::optional<CodedFailure> ProductVariantValidatorImpl::ValidateCreateProductVariantRequest(
    const contract::CreateProductVariantRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (req->product_id.is_nil()) return Refuse("product_id is required", kCodeMissingValue);
  if (IsBlank(req->name)) return Refuse("name is required", kCodeMissingValue);
  return CheckNameLength(req->name);
}

std::optional<CodedFailure> ProductVariantValidatorImpl::ValidateUpdateProductVariantRequest(
    const contract::UpdateProductVariantRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  // A price_modifier alone is enough, and metadata counts only when its value is not null.
  if (!req->name && !req->price_modifier && req->metadata.value.is_null()) {
    return Refuse("at least one field must be provided for update", kCodeMissingValue);
  }
  if (req->name) {
    if (IsBlank(*req->name)) return Refuse("name cannot be empty", kCodeInvalidValue);
    // No rule follows the name, so its result is final; a rule added after this block would be
    // skipped whenever a name is given.
    return CheckNameLength(*req->name);
  }
  return std::nullopt;
}

}  // namespace pos::validator
