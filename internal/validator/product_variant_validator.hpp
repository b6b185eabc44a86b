/*
 * Offers the variant checks as an interface with one stateless implementation. Both take a
 * pointer, where null is answered as a missing body, and return an empty optional for a request
 * that passed.
 */
#pragma once
// Hand-written checks of the variant requests; the first failing rule answers.
// Modifier, cost and metadata are not examined.
#include <memory>
#include <optional>

#include "internal/contract/product_variant_contract.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::validator {

class ProductVariantValidator {
 public:
  virtual ~ProductVariantValidator() = default;
  virtual std::optional<CodedFailure> ValidateCreateProductVariantRequest(
      const contract::CreateProductVariantRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateUpdateProductVariantRequest(
      const contract::UpdateProductVariantRequest* req) const = 0;
};

class ProductVariantValidatorImpl final : public ProductVariantValidator {
 public:
  std::optional<CodedFailure> ValidateCreateProductVariantRequest(
      const contract::CreateProductVariantRequest* req) const override;
  std::optional<CodedFailure> ValidateUpdateProductVariantRequest(
      const contract::UpdateProductVariantRequest* req) const override;
};

// Returns the concrete type, which converts to a shared pointer to the interface.
std::shared_ptr<ProductVariantValidatorImpl> NewProductVariantValidator();

}  // namespace pos::validator
