/*
 * Runs the life of dining tables, from creation through occupation by an order to release and
 * deletion. Calls that name a table by id go through ownTable first, and update, occupy and
 * release read the table again after writing so that the answer shows the stored row. Occupy and
 * release test the status twice: on the row just read, then through a conditional repository call
 * that reports whether it took effect. Answers are built by mapTableToResponse, with withOrder
 * adding the linked order where it may be shown.
 */
#include "internal/processor/table_processor.hpp"

#include "internal/processor/processor_util.hpp"
#include "internal/util/paging.hpp"

namespace pos::processor {
namespace {

// Adapts the order repository to the narrow lookup the table code depends on. Errors pass through
// unchanged, which withOrder relies on to tell a missing order from a failed read.
class OrderRepositoryLookup final : public TableOrderLookup {
 public:
  explicit OrderRepositoryLookup(std::shared_ptr<const repository::OrderRepository> orders)
      : orders_(std::move(orders)) {}
  Result<entities::Order> GetOrderByID(const Context& ctx, const UUID& order_id) const override {
    return orders_->GetByID(ctx, order_id);
  }

 private:
  std::shared_ptr<const repository::OrderRepository> orders_;
};

}  // namespace

std::shared_ptr<const TableOrderLookup> NewTableOrderLookup(
    std::shared_ptr<const repository::OrderRepository> orders) {
  return std::make_shared<OrderRepositoryLookup>(std::move(orders));
}

std::shared_ptr<TableProcessor> NewTableProcessor(std::shared_ptr<const repository::TableRepositoryInterface> tables,
                                                  std::shared_ptr<const TableOrderLookup> orders,
                                                  std::shared_ptr<const repository::OutletRepository> outlets) {
  return std::make_shared<TableProcessor>(std::move(tables), std::move(orders), std::move(outlets));
}

// The responses are filled by position, so the values must follow the field order of the model
// structs; swapping two of the same type would still compile. The last value is the order summary,
// which stays empty when `order` is null.
models::TableResponse mapTableToResponse(const entities::Table& t, const entities::Order* order) {
  models::TableResponse r{t.ID,        t.OrganizationID, t.OutletID,  t.TableName, t.StartTime, t.Status,
                          t.OrderID,   t.PaymentAmount,  t.PositionX, t.PositionY, t.Capacity,  t.IsActive,
                          t.Metadata,  t.CreatedAt,      t.UpdatedAt, std::nullopt};
  if (order) {
    const auto& o = *order;
    r.order = models::TableOrderSummary{o.ID,           o.OrderNumber, o.OutletID,  o.UserID,       o.TableNumber,
                                        o.OrderType,    o.Status,      o.Subtotal,  o.TaxAmount,    o.DiscountAmount,
                                        o.TotalAmount,  o.Metadata,    o.CreatedAt, o.UpdatedAt};
  }
  return r;
}

Result<entities::Table> TableProcessor::ownTable(const Context& ctx, const UUID& id,
                                                 const UUID& organization_id) const {
  auto t = tableRepo_->GetByID(ctx, id);
  if (!t) return Fail(t.error());
  // Another organization's table fails as a missing record, so the caller is not told that the id
  // exists elsewhere.
  if (t->OrganizationID != organization_id) return Fail(ErrRecordNotFound());
  return t;
}

// A table is answered without an order in three cases: it links none, the linked order is gone, or
// that order belongs to another organization. Any other lookup failure fails the call, so a read
// error is not shown as a table without an order.
Result<models::TableResponse> TableProcessor::withOrder(const Context& ctx, const entities::Table& t) const {
  if (!t.OrderID) return mapTableToResponse(t);
  auto order = orderLookup_->GetOrderByID(ctx, *t.OrderID);
  if (!order) {
    // A link to an order that is gone loads nothing.
    if (order.error().is(ErrorKind::NotFound)) return mapTableToResponse(t);
    return Fail(order.error());
  }
  // The table itself is still the caller's, so only the foreign order's details are held back.
  if (order->OrganizationID != t.OrganizationID) return mapTableToResponse(t);
  return mapTableToResponse(t, &*order);
}

// Looks up the order of each linked table in turn and keeps the order of the rows. The first real
// failure ends the call without a partial list; no rows give an empty list.
Result<std::vector<models::TableResponse>> TableProcessor::withOrders(const Context& ctx,
                                                                      const std::vector<entities::Table>& rows) const {
  std::vector<models::TableResponse> out;
  out.reserve(rows.size());
  for (const auto& t : rows) {
    auto r = withOrder(ctx, t);
    if (!r) return Fail(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

Result<models::TableResponse> TableProcessor::Create(const Context& ctx, const models::CreateTableRequest& req,
                                                     const UUID& organization_id) const {
  // Only outlets of the caller's organization take tables.
  if (auto outlet = OwnedBy(outletRepo_->GetByID(ctx, req.outlet_id), organization_id, "outlet not found"); !outlet) {
    return Fail(outlet.error());
  }

  entities::Table t;
  t.OrganizationID = organization_id;
  t.OutletID = req.outlet_id;
  t.TableName = req.table_name;
  t.PositionX = req.position_x;
  t.PositionY = req.position_y;
  t.Capacity = req.capacity;
  t.Metadata = req.metadata;
  // These starting values are fixed here and not taken from the request: a new table is available,
  // active and has a zero payment amount.
  t.Status = std::string(entities::kTableAvailable);
  t.IsActive = true;
  t.PaymentAmount = 0;
  if (auto st = tableRepo_->Create(ctx, t); !st) return Fail(st.error());
  // Mapped from the entity just created, without a second read; a new table is given no order
  // link, so no lookup is needed.
  return mapTableToResponse(t);
}

Result<models::TableResponse> TableProcessor::GetByID(const Context& ctx, const UUID& id,
                                                      const UUID& organization_id) const {
  auto t = ownTable(ctx, id, organization_id);
  if (!t) return Fail(t.error());
  return withOrder(ctx, *t);
}

// Changes only the fields the request carries: one with just a capacity yields a single column to
// set. The table is checked for ownership first, because the repository update is given the id but
// no organization.
Result<models::TableResponse> TableProcessor::Update(const Context& ctx, const UUID& id,
                                                     const models::UpdateTableRequest& req,
                                                     const UUID& organization_id) const {
  auto t = ownTable(ctx, id, organization_id);
  if (!t) return Fail(t.error());
  // The order link, start time and amount are never changed here.
  db::Filters sets;
  if (req.table_name) sets.emplace_back("table_name", db::ToParam(*req.table_name));
  if (req.status) sets.emplace_back("status", db::ToParam(*req.status));
  if (req.position_x) sets.emplace_back("position_x", db::ToParam(*req.position_x));
  if (req.position_y) sets.emplace_back("position_y", db::ToParam(*req.position_y));
  if (req.capacity) sets.emplace_back("capacity", db::ToParam(*req.capacity));
  if (req.is_active) sets.emplace_back("is_active", db::ToParam(*req.is_active));
  // A JSON null counts as not sent, so stored metadata can be replaced here, for instance by an
  // empty object, but not set to null.
  if (!req.metadata.value.is_null()) sets.emplace_back("metadata", db::ToParam(req.metadata));
  if (auto st = tableRepo_->Update(ctx, id, sets); !st) return Fail(st.error());
  // The local row still holds the old values, so it is read again for the answer.
  auto saved = ownTable(ctx, id, organization_id);
  if (!saved) return Fail(saved.error());
  return withOrder(ctx, *saved);
}

Status TableProcessor::Delete(const Context& ctx, const UUID& id, const UUID& organization_id) const {
  auto t = ownTable(ctx, id, organization_id);
  if (!t) return Fail(t.error());
  // Tested on the row just read, after ownership, so a foreign table fails as not found and its
  // occupation is not revealed.
  if (t->IsOccupied()) return Fail("cannot delete occupied table");
  return tableRepo_->Delete(ctx, id);
}

Result<models::ListTablesResponse> TableProcessor::List(const Context& ctx, const models::ListTablesRequest& req) const {
  // Filled by position, so the values must follow the filter's field order. The organization comes
  // from the request, and the rows returned are not checked against it again.
  repository::TableListFilter filter{req.organization_id, req.outlet_id, req.status, req.is_active,
                                     req.search,          req.page,      req.limit};
  auto page = tableRepo_->List(ctx, filter);
  if (!page) return Fail(page.error());
  auto tables = withOrders(ctx, page->rows);
  if (!tables) return Fail(tables.error());
  models::ListTablesResponse out;
  out.tables = std::move(*tables);
  out.total_count = page->total;
  // Page and limit are echoed as the request gave them, the same values the query used.
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = util::TotalPages(page->total, req.limit);
  return out;
}

Result<models::TableResponse> TableProcessor::OccupyTable(const Context& ctx, const UUID& id,
                                                          const models::OccupyTableRequest& req,
                                                          const UUID& organization_id) const {
  auto t = ownTable(ctx, id, organization_id);
  if (!t) return Fail(t.error());
  if (!t->CanBeOccupied()) return Fail("table is not available for occupation");
  auto order = orderLookup_->GetOrderByID(ctx, req.order_id);
  // The failed lookup is tested first, because the order can be read only when the lookup
  // succeeded. Another organization's order gets the same answer as a missing one.
  if (!order || order->OrganizationID != organization_id) return Fail("order not found");
  // Another request may take the table after the check above, so this call decides. An error means
  // the call failed; a false value means the table was not free, and gives the same message as the
  // early check.
  auto done = tableRepo_->OccupyIfFree(ctx, id, organization_id, req.order_id, req.start_time);
  if (!done) return Fail(done.error());
  if (!*done) return Fail("table is not available for occupation");
  auto saved = ownTable(ctx, id, organization_id);
  if (!saved) return Fail(saved.error());
  return withOrder(ctx, *saved);
}

Result<models::TableResponse> TableProcessor::ReleaseTable(const Context& ctx, const UUID& id,
                                                           const models::ReleaseTableRequest& req,
                                                           const UUID& organization_id) const {
  auto t = ownTable(ctx, id, organization_id);
  if (!t) return Fail(t.error());
  if (!t->IsOccupied()) return Fail("table is not occupied");
  // Decides as in OccupyTable: if another request released the table since it was read, the result
  // is false and this payment amount is refused.
  auto done = tableRepo_->ReleaseIfOccupied(ctx, id, organization_id, req.payment_amount);
  if (!done) return Fail(done.error());
  if (!*done) return Fail("table is not occupied");
  auto saved = ownTable(ctx, id, organization_id);
  if (!saved) return Fail(saved.error());
  // Answered without an order lookup, so the response carries no order summary.
  return mapTableToResponse(*saved);
}

Result<std::vector<models::TableResponse>> TableProcessor::GetAvailableTables(const Context& ctx,
                                                                              const UUID& outlet_id,
                                                                              const UUID& organization_id) const {
  auto rows = tableRepo_->GetAvailableTables(ctx, outlet_id, organization_id);
  if (!rows) return Fail(rows.error());
  std::vector<models::TableResponse> out;
  out.reserve(rows->size());
  // Mapped directly, so free tables cost no order lookups and carry no order summary.
  for (const auto& t : *rows) out.push_back(mapTableToResponse(t));
  return out;
}

Result<std::vector<models::TableResponse>> TableProcessor::GetOccupiedTables(const Context& ctx,
                                                                             const UUID& outlet_id,
                                                                             const UUID& organization_id) const {
  auto rows = tableRepo_->GetOccupiedTables(ctx, outlet_id, organization_id);
  if (!rows) return Fail(rows.error());
  // Occupied tables are answered with their orders, so one failed order read fails the whole list.
  return withOrders(ctx, *rows);
}

}  // namespace pos::processor
