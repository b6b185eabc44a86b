/*
 * Checks inventory requests with plain guards that run top to bottom and return at the first
 * failure; std::nullopt means the request passed. The null test comes first because the later
 * guards dereference the pointer. Create and update share one helper for the stock numbers, and
 * list leaves page and limit to CheckPaging. Reordering guards changes which message a caller sees
 * when several fields are wrong.
 */
#include "internal/validator/inventory_validator.hpp"

#include "internal/validator/user_validator.hpp"
#include "internal/validator/validator_util.hpp"

namespace pos::validator {
namespace {

using constants::kCodeInvalidValue;
using constants::kCodeMissingValue;

// Judges only values that are present: an absent one passes and so does 0, while -1 is refused. If
// both are negative, the quantity message is the one returned.
std::optional<CodedFailure> CheckStockValues(const std::optional<int>& quantity, const std::optional<int>& reorder) {
  if (quantity && *quantity < 0) return Refuse("quantity must be non-negative", kCodeInvalidValue);
  if (reorder && *reorder < 0) return Refuse("reorder_level must be non-negative", kCodeInvalidValue);
  return std::nullopt;
}

}  // namespace

std::shared_ptr<InventoryValidatorImpl> NewInventoryValidator() { return std::make_shared<InventoryValidatorImpl>(); }

std::optional<CodedFailure> InventoryValidatorImpl::ValidateCreateInventoryRequest(
    const contract::CreateInventoryRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (req->outlet_id.is_nil()) return Refuse("outlet_id is required", kCodeMissingValue);
  if (req->product_id.is_nil()) return Refuse("product_id is required", kCodeMissingValue);
  return CheckStockValues(req->quantity, req->reorder_level);
}

std::optional<CodedFailure> InventoryValidatorImpl::ValidateUpdateInventoryRequest(
    const contract::UpdateInventoryRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  // Presence counts here, not the value, so a body that sets quantity to 0 is a real update and
  // goes on.
  if (!req->quantity && !req->reorder_level) {
    return Refuse("at least one field must be provided for update", kCodeMissingValue);
  }
  return CheckStockValues(req->quantity, req->reorder_level);
}

std::optional<CodedFailure> InventoryValidatorImpl::ValidateListInventoryRequest(
    const contract::ListInventoryRequest* req) const {
  if (!req) return Refuse("request is required", kCodeMissingValue);
  return CheckPaging(req->page, req->limit);
}

std::optional<CodedFailure> InventoryValidatorImpl::ValidateAdjustInventoryRequest(
    const contract::AdjustInventoryRequest* req) const {
  if (!req) return Refuse("request body is required", kCodeMissingValue);
  if (req->product_id.is_nil()) return Refuse("product_id is required", kCodeMissingValue);
  if (req->outlet_id.is_nil()) return Refuse("outlet_id is required", kCodeMissingValue);
  // Both signs are accepted, since a delta can raise or lower stock; only 0 is refused.
  if (req->delta == 0) return Refuse("delta cannot be zero", kCodeInvalidValue);
  if (IsBlank(req->reason)) return Refuse("reason is required", kCodeMissingValue);
  // The limit is inclusive: 255 bytes pass and 256 are refused.
  if (req->reason.size() > 255) return Refuse("reason must be between 1 and 255 characters", kCodeInvalidValue);
  return std::nullopt;
}

}  // namespace pos::validator
