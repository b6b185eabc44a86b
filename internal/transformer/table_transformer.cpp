/*
 * Turns internal table records into HTTP bodies and the list query into its internal request. The
 * list conversion runs the single-table one for each row and takes the paging figures over
 * unchanged. No state is kept between calls.
 */
#include "internal/transformer/table_transformer.hpp"

#include "internal/router/binding.hpp"
#include "internal/util/uuid.hpp"

namespace pos::transformer {

contract::TableResponse TableTransformer::ToContract(const models::TableResponse& t) const {
  // Values match fields by position, so this list must follow the declaration order of
  // contract::TableResponse. The closing nullopt is the order, filled in below when the table has
  // one.
  contract::TableResponse out{t.id,           t.organization_id, t.outlet_id,  t.table_name, t.start_time,
                              t.status,       t.order_id,        t.payment_amount, t.position_x, t.position_y,
                              t.capacity,     t.is_active,       t.metadata,   t.created_at, t.updated_at,
                              std::nullopt};
  if (t.order) {
    // The nested order is also positional and is a short form, without items or payments.
    const auto& o = *t.order;
    out.order = contract::TableOrderResponse{o.id,       o.order_number,   o.outlet_id,    o.user_id,
                                             o.table_number, o.order_type, o.status,       o.subtotal,
                                             o.tax_amount,   o.discount_amount, o.total_amount, o.metadata,
                                             o.created_at,   o.updated_at};
  }
  return out;
}

contract::ListTablesResponse TableTransformer::ToContract(const models::ListTablesResponse& l) const {
  contract::ListTablesResponse out;
  out.rows.reserve(l.tables.size());
  for (const auto& t : l.tables) out.rows.push_back(ToContract(t));
  out.total_count = l.total_count;
  out.page = l.page;
  out.limit = l.limit;
  out.total_pages = l.total_pages;
  return out;
}

models::ListTablesRequest TableTransformer::ListTablesQueryToModel(const contract::ListTablesQuery& q) const {
  models::ListTablesRequest r;
  if (!q.organization_id.empty()) r.organization_id = util::ParseUUID(q.organization_id);
  if (!q.outlet_id.empty()) r.outlet_id = util::ParseUUID(q.outlet_id);
  if (!q.status.empty()) r.status = q.status;
  // A parsed false still filters, for inactive tables; an unset value lists both kinds.
  if (!q.is_active.empty()) r.is_active = router::ParseBoolText(q.is_active);
  r.search = q.search;
  r.page = q.page;
  r.limit = q.limit;
  return r;
}

}  // namespace pos::transformer
