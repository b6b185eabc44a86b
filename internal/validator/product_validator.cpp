/*
 * Checks product create, update and list requests and answers the first broken rule. Create and
 * update test their own required members and the name, then both hand the rest to CheckMembers, so
 * a limit changed there applies to both. The small helpers treat an absent value as passing, and a
 * result is passed straight up as soon as it holds a failure.
 */
#include "internal/validator/product_validator.hpp"

#include "internal/validator/user_validator.hpp"
#include "internal/validator/validator_util.hpp"

namespace pos::validator {
namespace {

using constants::kCodeInvalidValue;
using constants::kCodeMissingValue;

// The bound is inclusive, and the label in what opens the message: an sku of 101 bytes gives sku
// cannot exceed 100 characters, while 100 bytes pass.
std::optional<CodedFailure> CheckLength(const std::optional<std::string>& v, std::size_t max, std::string_view what) {
  if (v && v->size() > max) {
    return Refuse(std::string(what) + " cannot exceed " + std::to_string(max) + " characters", kCodeInvalidValue);
  }
  return std::nullopt;
}

// Zero passes; only a value below it is refused.
std::optional<CodedFailure> CheckNonNegative(const std::optional<double>& v, std::string_view what) {
  if (v && *v < 0) return Refuse(std::string(what) + " must be non-negative", kCodeInvalidValue);
  return std::nullopt;
}

// The rules create and update share after the name, each when the member is given.
std::optional<CodedFailure> CheckMembers(const std::optional<double>& price, const std::optional<double>& cost,
                                         const std::optional<std::string>& sku,
                                         const std::optional<std::string>& description,
                                         const std::optional<std::string>& image_url,
                                         const std::optional<std::string>& printer_type) {
  // The order sets the answer: with a price of -1 and an sku of 101 bytes, only the price is
  // reported.
  if (auto f = CheckNonNegative(price, "price")) return f;
  if (auto f = CheckNonNegative(cost, "cost")) return f;
  if (auto f = CheckLength(sku, 100, "sku")) return f;
  if (auto f = CheckLength(description, 1000, "description")) return f;
  if (auto f = CheckLength(image_url, 500, "image_url")) return f;
  return CheckLength(printer_type, 50, "printer_type");
}

}  // namespace

std::shared_ptr<ProductValidatorImpl> NewProductValidator() { return std::make_shared<ProductValidatorImpl>(); }

std::optional<CodedFailure> ProductValidatorImpl::ValidateCreateProductRequest(
    const contract::CreateProductRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (req->category_id.is_nil()) return Refuse("category_id is required", kCodeMissingValue);
  // Must precede the length test so that blank text is answered as missing.
  if (IsBlank(req->name)) return Refuse("name is required", kCodeMissingValue);
  if (auto f = CheckNameLength(req->name)) return f;
  return CheckMembers(req->price, req->cost, req->sku, req->description, req->image_url, req->printer_type);
}

std::optional<CodedFailure> ProductValidatorImpl::ValidateUpdateProductRequest(
    const contract::UpdateProductRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  const auto& r = *req;
  // Members without a rule of their own, such as business_type and metadata, count here too, so an
  // update of one of them alone passes. Metadata is taken as absent when its value is null.
  if (!r.category_id && !r.sku && !r.name && !r.description && !r.price && !r.cost && !r.business_type &&
      !r.image_url && !r.printer_type && r.metadata.value.is_null() && !r.is_active) {
    return Refuse("at least one field must be provided for update", kCodeMissingValue);
  }
  if (r.name) {
    if (IsBlank(*r.name)) return Refuse("name cannot be empty", kCodeInvalidValue);
    if (auto f = CheckNameLength(*r.name)) return f;
  }
  return CheckMembers(r.price, r.cost, r.sku, r.description, r.image_url, r.printer_type);
}

std::optional<CodedFailure> ProductValidatorImpl::ValidateListProductsRequest(
    const contract::ListProductsRequest* req) const {
  if (!req) return Refuse("request is required", kCodeMissingValue);
  if (auto f = CheckPaging(req->page, req->limit)) return f;
  if (auto f = CheckNonNegative(req->min_price, "min_price")) return f;
  if (auto f = CheckNonNegative(req->max_price, "max_price")) return f;
  // Needs both bounds; equal ones pass, so 10 to 10 is a valid range and 20 to 10 is refused.
  if (req->min_price && req->max_price && *req->min_price > *req->max_price) {
    return Refuse("min_price cannot be greater than max_price", kCodeInvalidValue);
  }
  return std::nullopt;
}

}  // namespace pos::validator
