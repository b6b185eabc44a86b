/*
 * Checks create, update and list requests for categories one rule after another and returns the
 * first refusal with its code. An empty optional means that the request passed. The helpers for
 * description and business type serve both create and update, so those two share the same limits,
 * and the request itself is not changed.
 */
#include "internal/validator/category_validator.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/entities/entity_common.hpp"
#include "internal/util/text.hpp"
#include "internal/validator/validator_util.hpp"

namespace pos::validator {
namespace {

using constants::kCodeInvalidValue;
using constants::kCodeMissingValue;

// An absent or empty description passes. size() counts bytes, so 1000 passes, 1001 fails, and text
// with multi-byte characters reaches the limit sooner.
std::optional<CodedFailure> CheckDescription(const std::optional<std::string>& description) {
  if (description && description->size() > 1000) {
    return Refuse("description cannot exceed 1000 characters", kCodeInvalidValue);
  }
  return std::nullopt;
}

// Looked up untrimmed: blanks around a known type fail, blanks alone pass.
std::optional<CodedFailure> CheckBusinessType(const std::optional<std::string>& type) {
  if (type && !util::IsBlank(*type) && !entities::IsBusinessType(*type)) {
    return Refuse("invalid business_type", kCodeInvalidValue);
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<CategoryValidatorImpl> NewCategoryValidator() { return std::make_shared<CategoryValidatorImpl>(); }

std::optional<CodedFailure> CategoryValidatorImpl::ValidateCreateCategoryRequest(
    const contract::CreateCategoryRequest* req) const {
  // The null test has to come first, since the lines below dereference req.
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (util::IsBlank(req->name)) return Refuse("name is required", kCodeMissingValue);
  if (auto f = CheckNameLength(req->name)) return f;
  if (auto f = CheckDescription(req->description)) return f;
  return CheckBusinessType(req->business_type);
}

std::optional<CodedFailure> CategoryValidatorImpl::ValidateUpdateCategoryRequest(
    const contract::UpdateCategoryRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  // Metadata counts as given when its value is not null, so an update with metadata alone gets
  // past this test.
  if (!req->name && !req->description && !req->business_type && req->metadata.value.is_null()) {
    return Refuse("at least one field must be provided for update", kCodeMissingValue);
  }
  if (req->name) {
    // An absent name is left alone, but one that is given may not be blank.
    if (util::IsBlank(*req->name)) return Refuse("name cannot be empty", kCodeInvalidValue);
    if (auto f = CheckNameLength(*req->name)) return f;
  }
  if (auto f = CheckDescription(req->description)) return f;
  return CheckBusinessType(req->business_type);
}

std::optional<CodedFailure> CategoryValidatorImpl::ValidateListCategoriesRequest(
    const contract::ListCategoriesRequest* req) const {
  if (!req) return Refuse("request is required", kCodeMissingValue);
  if (req->page < 1) return Refuse("page must be at least 1", kCodeInvalidValue);
  if (req->limit < 1 || req->limit > 100) return Refuse("limit must be between 1 and 100", kCodeInvalidValue);
  // Only the empty string skips the lookup here, whereas CheckBusinessType also skips blanks.
  if (!req->business_type.empty() && !entities::IsBusinessType(req->business_type)) {
    return Refuse("invalid business_type", kCodeInvalidValue);
  }
  return std::nullopt;
}

}  // namespace pos::validator
