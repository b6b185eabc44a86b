#pragma once
// Hand-written checks of the product requests; the first failing rule answers
// with its text and code ("303" missing, "310" invalid). Lengths count bytes.
// Variants, business type, initial stock and reorder level are not examined.
#include <memory>
#include <optional>

#include "internal/contract/product_contract.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::validator {

class ProductValidator {
 public:
  virtual ~ProductValidator() = default;
  virtual std::optional<CodedFailure> ValidateCreateProductRequest(const contract::CreateProductRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateUpdateProductRequest(const contract::UpdateProductRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateListProductsRequest(const contract::ListProductsRequest* req) const = 0;
};

class ProductValidatorImpl final : public ProductValidator {
 public:
  std::optional<CodedFailure> ValidateCreateProductRequest(const contract::CreateProductRequest* req) const override;
  std::optional<CodedFailure> ValidateUpdateProductRequest(const contract::UpdateProductRequest* req) const override;
  std::optional<CodedFailure> ValidateListProductsRequest(const contract::ListProductsRequest* req) const override;
};

std::shared_ptr<ProductValidatorImpl> NewProductValidator();

}  // namespace pos::validator
