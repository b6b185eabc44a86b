/*
 * Declares the category request checks as an interface, with one stateless implementation and a
 * factory for it.
 */
#pragma once
// Hand-written checks of the category requests; the first failing rule answers
// with its text and code ("303" missing, "310" invalid). Lengths count bytes.
#include <memory>
#include <optional>

#include "internal/contract/category_contract.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::validator {

// An empty result means the request passed. The implementation answers a null request pointer with
// a missing-value refusal, so callers may pass one.
class CategoryValidator {
 public:
  // Virtual so that deleting an implementation through a base pointer runs its own destructor.
  virtual ~CategoryValidator() = default;
  virtual std::optional<CodedFailure> ValidateCreateCategoryRequest(
      const contract::CreateCategoryRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateUpdateCategoryRequest(
      const contract::UpdateCategoryRequest* req) const = 0;
  virtual std::optional<CodedFailure> ValidateListCategoriesRequest(
      const contract::ListCategoriesRequest* req) const = 0;
};

// Has no data members, so calls share no state through the object.
class CategoryValidatorImpl final : public CategoryValidator {
 public:
  std::optional<CodedFailure> ValidateCreateCategoryRequest(const contract::CreateCategoryRequest* req) const override;
  std::optional<CodedFailure> ValidateUpdateCategoryRequest(const contract::UpdateCategoryRequest* req) const override;
  std::optional<CodedFailure> ValidateListCategoriesRequest(const contract::ListCategoriesRequest* req) const override;
};

std::shared_ptr<CategoryValidatorImpl> NewCategoryValidator();

}  // namespace pos::validator
