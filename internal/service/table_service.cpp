/*
 * Carries out the table operations by copying request fields into model structs, calling the
 * processor, and wrapping the outcome in a response envelope. A single row goes through one, a
 * plain list through many, and both send a failed result to Failure, so processor errors leave as
 * response bodies instead of as Result values. The processor decides the outcome; this layer only
 * chooses what to pass in and how to present what comes back.
 */
#include "internal/service/table_service.hpp"

#include "internal/constants/error_codes.hpp"

namespace pos::service {
namespace {

// Gives the internal code whatever kind of error came in and puts the error's own message in the
// body, so callers can tell failures apart only by that text.
contract::Response Failure(const Error& err) {
  return contract::BuildErrorResponse(std::string(constants::kCodeInternal), "table", err.message());
}

// Reads the organization anew from the given context at each use, so nothing about the caller is
// kept in the service. CreateTable does without it because it is handed a ContextInfo.
UUID Organization(const Context& ctx) { return appcontext::FromGinContext(ctx).OrganizationID; }

}  // namespace

std::shared_ptr<TableServiceImpl> NewTableService(std::shared_ptr<const processor::TableProcessor> processor,
                                                  std::shared_ptr<const transformer::TableTransformer> transformer) {
  return std::make_shared<TableServiceImpl>(std::move(processor), std::move(transformer));
}

// Takes the Result by const reference, so a processor call can be nested directly as the argument;
// the temporary lives until the response has been built. The error test has to come before the
// dereference.
contract::Response TableServiceImpl::one(const Result<models::TableResponse>& t) const {
  if (!t) return Failure(t.error());
  return contract::BuildSuccessResponse(tableTransformer_->ToContract(*t).ToJson());
}

contract::Response TableServiceImpl::many(const Result<std::vector<models::TableResponse>>& rows) const {
  if (!rows) return Failure(rows.error());
  // Starting from an explicit array keeps the body a list when there are no rows: zero tables give
  // [] and not null.
  contract::Json list = contract::Json::array();
  for (const auto& t : *rows) list.push_back(tableTransformer_->ToContract(t).ToJson());
  return contract::BuildSuccessResponse(std::move(list));
}

contract::Response TableServiceImpl::CreateTable(const Context& ctx, const appcontext::ContextInfo& info,
                                                 const contract::CreateTableRequest& req) const {
  // The braces fill the model by position, so this order must follow the model's own; position_x
  // and position_y are easy to swap unnoticed.
  models::CreateTableRequest m{req.outlet_id, req.table_name, req.position_x, req.position_y, req.capacity,
                               req.metadata};
  return one(tableProcessor_->Create(ctx, m, info.OrganizationID));
}

contract::Response TableServiceImpl::GetTableByID(const Context& ctx, const UUID& id) const {
  auto t = tableProcessor_->GetByID(ctx, id, Organization(ctx));
  // Any lookup error becomes the not-found code with a fixed text, and the error's own message is
  // dropped. Past this test t holds a row, so one takes its success path.
  if (!t) return contract::BuildErrorResponse(std::string(constants::kCodeNotFound), "table", "Table not found");
  return one(t);
}

contract::Response TableServiceImpl::UpdateTable(const Context& ctx, const UUID& id,
                                                 const contract::UpdateTableRequest& req) const {
  // Also filled by position, but in another order than for creation: status comes second and
  // is_active sits before metadata.
  models::UpdateTableRequest m{req.table_name, req.status,    req.position_x, req.position_y,
                               req.capacity,   req.is_active, req.metadata};
  return one(tableProcessor_->Update(ctx, id, m, Organization(ctx)));
}

contract::Response TableServiceImpl::DeleteTable(const Context& ctx, const UUID& id) const {
  // A deletion yields a Status without a row, so success is answered with a fixed message object.
  if (auto st = tableProcessor_->Delete(ctx, id, Organization(ctx)); !st) return Failure(st.error());
  return contract::BuildSuccessResponse(contract::Json{{"message", "Table deleted successfully"}});
}

contract::Response TableServiceImpl::ListTables(const Context& ctx, const contract::ListTablesQuery& q) const {
  // The result is converted as one object by the transformer, not row by row, which is why many is
  // not used here.
  auto list = tableProcessor_->List(ctx, tableTransformer_->ListTablesQueryToModel(q));
  if (!list) return Failure(list.error());
  return contract::BuildSuccessResponse(tableTransformer_->ToContract(*list).ToJson());
}

contract::Response TableServiceImpl::OccupyTable(const Context& ctx, const UUID& id,
                                                 const contract::OccupyTableRequest& req) const {
  // The inner braces build the processor's request argument in place: order id first, then start
  // time.
  return one(tableProcessor_->OccupyTable(ctx, id, {req.order_id, req.start_time}, Organization(ctx)));
}

contract::Response TableServiceImpl::ReleaseTable(const Context& ctx, const UUID& id,
                                                  const contract::ReleaseTableRequest& req) const {
  return one(tableProcessor_->ReleaseTable(ctx, id, {req.payment_amount}, Organization(ctx)));
}

contract::Response TableServiceImpl::GetAvailableTables(const Context& ctx, const UUID& outlet_id) const {
  return many(tableProcessor_->GetAvailableTables(ctx, outlet_id, Organization(ctx)));
}

contract::Response TableServiceImpl::GetOccupiedTables(const Context& ctx, const UUID& outlet_id) const {
  return many(tableProcessor_->GetOccupiedTables(ctx, outlet_id, Organization(ctx)));
}

}  // namespace pos::service
