/*
 * Answers requests to manage tables, to occupy or release them, and to list the available or
 * occupied ones of an outlet. Bodies go through one shared template that binds, validates and, on
 * failure, answers; list filters are collected as text and checked by the same validator. Each
 * method builds its operation name first, passes it to the helpers and to Answer, and returns as
 * soon as a helper reports that the request was refused.
 */
#include "internal/handler/table_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/uuid.hpp"

namespace pos::handler {
namespace {

// Returns an owning string, which the methods keep in a local so that it outlives the calls that
// take it.
std::string Op(std::string_view method) { return "TableHandler::" + std::string(method); }

// The body decoded and checked; otherwise the refusal ("303" or "304", logged) and nothing.
template <class T>
std::optional<T> Checked(router::Context& c, const std::string& op, Status (validator::TableValidator::*check)(const T&) const,
                         const validator::TableValidator& v) {
  // T is deduced from the check passed in, so the type bound here is the one that check accepts.
  // Giving a validator method an overload could break that deduction at the call.
  auto req = router::BindJSON<T>(c);
  if (!req) {
    RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), op, "request binding failed", req.error());
    return std::nullopt;
  }
  if (auto st = (v.*check)(*req); !st) {
    RefuseLogged(c, constants::kCodeFieldRules, st.error().message(), op, "validation failed", st.error());
    return std::nullopt;
  }
  return std::move(*req);
}

std::optional<util::UUID> TableID(router::Context& c, const std::string& op) {
  return PathID(c, op, "Invalid table ID");
}

// Reads the outlet_id path parameter, where TableID relies on PathID's default name.
std::optional<util::UUID> OutletID(router::Context& c, const std::string& op) {
  return PathID(c, op, "Invalid outlet ID", "outlet_id");
}

}  // namespace

// The methods dereference both pointers without testing them, so neither may be null.
std::shared_ptr<TableHandler> NewTableHandler(std::shared_ptr<const service::TableService> service,
                                              std::shared_ptr<const validator::TableValidator> validator) {
  return std::make_shared<TableHandler>(std::move(service), std::move(validator));
}

void TableHandler::Create(router::Context& c) const {
  const std::string op = Op("Create");
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto req = Checked(c, op, &validator::TableValidator::ValidateCreateTableRequest, *tableValidator_);
  if (!req) return;
  Answer(c, tableService_->CreateTable(c.Ctx(), info, *req), op, "service failed");
}

void TableHandler::List(router::Context& c) const {
  const std::string op = Op("List");
  if (RefusedQueryText(c, op, constants::kCodeFieldRules)) return;
  contract::ListTablesQuery q;
  // The query object takes its filters as text, so the id is converted too. For the filters below,
  // an absent value becomes the empty string and cannot be told from one sent empty.
  q.organization_id = util::ToString(appcontext::FromGinContext(c.Ctx()).OrganizationID);
  q.outlet_id = c.Query("outlet_id").value_or("");
  q.status = c.Query("status").value_or("");
  q.is_active = c.Query("is_active").value_or("");
  q.search = c.Query("search").value_or("");
  // Values outside the bounds are ignored in favour of the starting values.
  PagingOptions opts;
  // This list starts at limit 100 instead of 10. accept_min covers both page and limit,
  // limit_accept_max the limit alone, so page=0&limit=250 yields page 1 and limit 100, while
  // page=250 is kept.
  opts.limit = 100;
  opts.accept_min = 1;
  opts.limit_accept_max = 100;
  const auto paging = ReadPaging(c, opts);
  q.page = paging.page;
  q.limit = paging.limit;
  if (auto st = tableValidator_->ValidateListTablesQuery(q); !st) {
    return RefuseLogged(c, constants::kCodeFieldRules, st.error().message(), op, "validation failed", st.error());
  }
  Answer(c, tableService_->ListTables(c.Ctx(), q), op, "service failed");
}

void TableHandler::GetByID(router::Context& c) const {
  const std::string op = Op("GetByID");
  auto id = TableID(c, op);
  if (!id) return;
  Answer(c, tableService_->GetTableByID(c.Ctx(), *id), op, "service failed");
}

void TableHandler::Update(router::Context& c) const {
  const std::string op = Op("Update");
  auto id = TableID(c, op);
  if (!id) return;
  // The id is checked before the body, so a request that is wrong in both gets only the id's
  // refusal.
  auto req = Checked(c, op, &validator::TableValidator::ValidateUpdateTableRequest, *tableValidator_);
  if (!req) return;
  Answer(c, tableService_->UpdateTable(c.Ctx(), *id, *req), op, "service failed");
}

void TableHandler::Delete(router::Context& c) const {
  const std::string op = Op("Delete");
  auto id = TableID(c, op);
  if (!id) return;
  Answer(c, tableService_->DeleteTable(c.Ctx(), *id), op, "service failed");
}

void TableHandler::OccupyTable(router::Context& c) const {
  const std::string op = Op("OccupyTable");
  auto id = TableID(c, op);
  if (!id) return;
  // The path only names the table; the details of occupying it come from a body with its own
  // check, and ReleaseTable follows the same pattern.
  auto req = Checked(c, op, &validator::TableValidator::ValidateOccupyTableRequest, *tableValidator_);
  if (!req) return;
  Answer(c, tableService_->OccupyTable(c.Ctx(), *id, *req), op, "service failed");
}

void TableHandler::ReleaseTable(router::Context& c) const {
  const std::string op = Op("ReleaseTable");
  auto id = TableID(c, op);
  if (!id) return;
  auto req = Checked(c, op, &validator::TableValidator::ValidateReleaseTableRequest, *tableValidator_);
  if (!req) return;
  Answer(c, tableService_->ReleaseTable(c.Ctx(), *id, *req), op, "service failed");
}

void TableHandler::GetAvailableTables(router::Context& c) const {
  const std::string op = Op("GetAvailableTables");
  // The id in this route is an outlet's, not a table's. One that is well formed but matches no
  // outlet is not noticed here and goes on to the service.
  auto outlet = OutletID(c, op);
  if (!outlet) return;
  Answer(c, tableService_->GetAvailableTables(c.Ctx(), *outlet), op, "service failed");
}

void TableHandler::GetOccupiedTables(router::Context& c) const {
  const std::string op = Op("GetOccupiedTables");
  auto outlet = OutletID(c, op);
  if (!outlet) return;
  Answer(c, tableService_->GetOccupiedTables(c.Ctx(), *outlet), op, "service failed");
}

}  // namespace pos::handler
