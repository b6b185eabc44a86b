/*
 * Checks table requests and reports a failure as a Status with text only, without a code. The four
 * body checks first run their rule set through Struct, reword a failure with Worded, and then test
 * what the rules leave or repeat, such as nil ids and blank names. The list query goes without
 * rules: its filters are plain strings, tested by hand and only when not empty.
 */
#include "internal/validator/table_validator.hpp"

#include "internal/entities/table_entity.hpp"
#include "internal/util/text.hpp"
#include "internal/util/uuid.hpp"
#include "internal/util/validation.hpp"

namespace pos::validator {
namespace {

// Used by updateRules_ alone; a status must also satisfy IsTableStatus, so a new one has to be
// added in both places.
constexpr std::string_view kStatuses = "oneof=available occupied reserved cleaning maintenance";

// Turns the structured rule failure into readable text; success passes through, so callers have a
// single Status to test.
Status Worded(const Status& st) {
  if (st) return Ok();
  return Fail(util::formatValidationError(st.error()));
}

// Repeats the refused value in the message, for the update body and the list query alike.
Status InvalidStatus(const std::string& s) { return Fail("invalid table status: " + s); }

}  // namespace

TableValidator::TableValidator(std::shared_ptr<const FieldValidator> validator)
    : validator_(std::move(validator)),
      createRules_(validator::Rules<contract::CreateTableRequest>("CreateTableRequest")
                       .Field("OutletID", &contract::CreateTableRequest::outlet_id, "required")
                       .Field("TableName", &contract::CreateTableRequest::table_name, "required,max=100")
                       .Field("PositionX", &contract::CreateTableRequest::position_x, "required")
                       .Field("PositionY", &contract::CreateTableRequest::position_y, "required")
                       .Field("Capacity", &contract::CreateTableRequest::capacity, "required,min=1,max=20")),
      updateRules_(validator::Rules<contract::UpdateTableRequest>("UpdateTableRequest")
                       .Field("TableName", &contract::UpdateTableRequest::table_name, "omitempty,max=100")
                       .Field("Status", &contract::UpdateTableRequest::status, "omitempty," + std::string(kStatuses))
                       .Field("Capacity", &contract::UpdateTableRequest::capacity, "omitempty,min=1,max=20")),
      occupyRules_(validator::Rules<contract::OccupyTableRequest>("OccupyTableRequest")
                       .Field("OrderID", &contract::OccupyTableRequest::order_id, "required")
                       .Field("StartTime", &contract::OccupyTableRequest::start_time, "required")),
      releaseRules_(validator::Rules<contract::ReleaseTableRequest>("ReleaseTableRequest")
                        .Field("PaymentAmount", &contract::ReleaseTableRequest::payment_amount, "required,min=0")) {}

std::shared_ptr<TableValidator> NewTableValidator(std::shared_ptr<const FieldValidator> validator) {
  return std::make_shared<TableValidator>(std::move(validator));
}

Status TableValidator::ValidateCreateTableRequest(const contract::CreateTableRequest& r) const {
  if (auto st = Worded(validator_->Struct(r, createRules_)); !st) return st;
  if (r.outlet_id.is_nil()) return Fail("outlet_id is required");
  // A name of three spaces is within max=100, so blank text needs this test of its own.
  if (util::IsBlank(r.table_name)) return Fail("table_name cannot be empty");
  if (r.capacity < 1 || r.capacity > 20) return Fail("capacity must be between 1 and 20");
  return Ok();
}

Status TableValidator::ValidateUpdateTableRequest(const contract::UpdateTableRequest& r) const {
  if (auto st = Worded(validator_->Struct(r, updateRules_)); !st) return st;
  if (r.table_name && util::IsBlank(*r.table_name)) return Fail("table_name cannot be empty");
  // An absent capacity is skipped; a given one of 20 passes and 21 is refused.
  if (r.capacity && (*r.capacity < 1 || *r.capacity > 20)) return Fail("capacity must be between 1 and 20");
  if (r.status && !entities::IsTableStatus(*r.status)) return InvalidStatus(*r.status);
  return Ok();
}

Status TableValidator::ValidateOccupyTableRequest(const contract::OccupyTableRequest& r) const {
  if (auto st = Worded(validator_->Struct(r, occupyRules_)); !st) return st;
  // Only the id gets a second test; start_time depends on its rule in occupyRules_ alone.
  if (r.order_id.is_nil()) return Fail("order_id is required");
  return Ok();
}

Status TableValidator::ValidateReleaseTableRequest(const contract::ReleaseTableRequest& r) const {
  if (auto st = Worded(validator_->Struct(r, releaseRules_)); !st) return st;
  if (r.payment_amount < 0) return Fail("payment_amount cannot be negative");
  return Ok();
}

Status TableValidator::ValidateListTablesQuery(const contract::ListTablesQuery& q) const {
  if (q.page < 1) return Fail("page must be greater than 0");
  if (q.limit < 1 || q.limit > 100) return Fail("limit must be between 1 and 100");
  // An empty string means the filter was not sent. The parsed id is thrown away, since only its
  // format matters here.
  if (!q.organization_id.empty() && !util::ParseUUID(q.organization_id)) return Fail("invalid organization_id format");
  if (!q.outlet_id.empty() && !util::ParseUUID(q.outlet_id)) return Fail("invalid outlet_id format");
  if (!q.status.empty() && !entities::IsTableStatus(q.status)) return InvalidStatus(q.status);
  // The text is compared as it stands, so True or 1 is refused.
  if (!q.is_active.empty() && q.is_active != "true" && q.is_active != "false") {
    return Fail("is_active must be 'true' or 'false'");
  }
  return Ok();
}

}  // namespace pos::validator
