/*
 * Computes the inventory report: a summary of counts and total value for one outlet, and the
 * product and ingredient lines beneath it. The summary runs fixed statements one after another
 * through Scalar, while the lines are built with db::ListQuery from the report filter. The rules
 * for low and zero stock are written three times, in the count statements, in the line filters and
 * in the flags set on each line, and must be changed together for the figures to agree.
 */
#include "internal/repository/inventory_report_repository.hpp"

#include <cmath>

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {
namespace {

// One value of one statement; a failure reads "<what>: <cause>".
template <class T>
Result<T> Scalar(const Context& ctx, db::Pool& pool, std::string_view sql, const db::Params& params,
                 std::string_view what) {
  auto v = db::Run(ctx, pool, [&](pqxx::transaction_base& tx) -> Result<T> {
    auto res = db::Exec(tx, sql, params);
    // Reached by a lookup such as the outlet name. The counts and the sum are aggregates, which
    // return a row even over nothing.
    if (res.empty()) return Fail(ErrRecordNotFound());
    T out{};
    db::Read(res[0][0], out);
    return out;
  });
  if (!v) return Fail(v.error().Wrap(what));
  return v;
}

constexpr std::string_view kOutletName = "SELECT name FROM outlets WHERE id = $1";
// Counts stock rows, not catalogue entries: a product without an inventory row at this outlet is
// left out. The organization is tested on products, through the join.
constexpr std::string_view kCountProducts =
    "SELECT count(*) FROM inventory JOIN products ON inventory.product_id = products.id"
    " WHERE inventory.outlet_id = $1 AND products.organization_id = $2";
constexpr std::string_view kCountIngredients =
    "SELECT count(*) FROM ingredients WHERE outlet_id = $1 AND organization_id = $2 AND is_active = true";
// Zero is kept out, so a product is never both low and out of stock. With a reorder level of 5, a
// quantity of 5 is low, 6 is not, and 0 belongs to the zero count.
constexpr std::string_view kCountLowStockProducts =
    "SELECT count(*) FROM inventory JOIN products ON inventory.product_id = products.id"
    " WHERE inventory.outlet_id = $1 AND products.organization_id = $2"
    " AND inventory.quantity <= inventory.reorder_level AND inventory.quantity > 0";
// Ingredients keep no reorder level (the report shows 0): low stock is stock at or below it.
constexpr std::string_view kCountLowStockIngredients =
    "SELECT count(*) FROM ingredients WHERE outlet_id = $1 AND organization_id = $2 AND is_active = true"
    " AND stock <= 0";
constexpr std::string_view kCountZeroStockProducts =
    "SELECT count(*) FROM inventory JOIN products ON inventory.product_id = products.id"
    " WHERE inventory.outlet_id = $1 AND products.organization_id = $2 AND inventory.quantity = 0";
// Overlaps with the low count, unlike for products: a stock of 0 is in both, a stock of -1 in the
// low count alone.
constexpr std::string_view kCountZeroStockIngredients =
    "SELECT count(*) FROM ingredients WHERE outlet_id = $1 AND organization_id = $2 AND is_active = true"
    " AND stock = 0";
// Covers products only; ingredients add nothing to it. Three pieces at a cost of 2.5 and two at 4
// give 15.5, and an outlet without stock rows gives 0 instead of NULL.
constexpr std::string_view kTotalValue =
    "SELECT COALESCE(SUM(inventory.quantity * products.cost), 0) FROM inventory"
    " JOIN products ON inventory.product_id = products.id"
    " WHERE inventory.outlet_id = $1 AND products.organization_id = $2";

// Categories of the product's own organization only.
constexpr std::string_view kProductLinesFrom =
    "inventory JOIN products ON inventory.product_id = products.id"
    " LEFT JOIN categories ON products.category_id = categories.id"
    " AND categories.organization_id = products.organization_id";
// GetProductLines reads the columns by these names, so an alias changed here must change there. A
// product without a matching category is kept by the left join and shows an empty category name.
constexpr std::string_view kProductLineColumns =
    "inventory.id, inventory.product_id, products.name AS product_name,"
    " COALESCE(categories.name, '') AS category_name, inventory.quantity, inventory.reorder_level,"
    " products.cost AS unit_cost, (products.cost * inventory.quantity) AS total_value, inventory.updated_at";
// The left join keeps an ingredient whose unit is not found; its unit name is then empty.
constexpr std::string_view kIngredientLinesFrom = "ingredients LEFT JOIN units ON ingredients.unit_id = units.id";
constexpr std::string_view kIngredientLineColumns =
    "ingredients.id, ingredients.name, COALESCE(units.name, '') AS unit_name, ingredients.stock,"
    " ingredients.cost AS unit_cost, (ingredients.cost * ingredients.stock) AS total_value, ingredients.updated_at";

void PageOf(db::ListQuery& q, const models::InventoryReportFilter& f) {
  q.Page(f.Limit.value_or(-1), f.Offset.value_or(0));
}

}  // namespace

std::shared_ptr<InventoryReportRepositoryImpl> NewInventoryReportRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<InventoryReportRepositoryImpl>(std::move(db));
}

// Reads the outlet name, six counts and the total value in that order and stops at the first
// failure, so a caller gets a full summary or an error. The figures come from separate statements,
// so stock that changes meanwhile may show in one and not in another.
Result<models::InventoryReportSummary> InventoryReportRepositoryImpl::GetStockSummary(const Context& ctx,
                                                                                    const UUID& outlet_id,
                                                                                    const UUID& org_id) const {
  models::InventoryReportSummary s;
  s.OutletID = outlet_id;
  s.GeneratedAt = Now();
  auto name = Scalar<std::string>(ctx, *db_, kOutletName, db::P(outlet_id), "failed to get outlet name");
  if (!name) return Fail(name.error());
  s.OutletName = std::move(*name);
  // One parameter list serves all six counts, so each of their statements has to take the outlet
  // as $1 and the organization as $2.
  const auto p = db::P(outlet_id, org_id);
  // Ties a statement to its failure text and to the field it fills. out points into the local s,
  // so the table must not outlive it.
  struct Count {
    std::string_view sql, what;
    std::int64_t* out;
  };
  const Count counts[] = {
      {kCountProducts, "failed to count total products", &s.TotalProducts},
      {kCountIngredients, "failed to count total ingredients", &s.TotalIngredients},
      {kCountLowStockProducts, "failed to count low stock products", &s.LowStockProducts},
      {kCountLowStockIngredients, "failed to count low stock ingredients", &s.LowStockIngredients},
      {kCountZeroStockProducts, "failed to count zero stock products", &s.ZeroStockProducts},
      {kCountZeroStockIngredients, "failed to count zero stock ingredients", &s.ZeroStockIngredients},
  };
  for (const auto& c : counts) {
    auto n = Scalar<std::int64_t>(ctx, *db_, c.sql, p, c.what);
    if (!n) return Fail(n.error());
    *c.out = *n;
  }
  // The value's own failure text is wrapped once more, as callers read it.
  auto value = GetTotalValueByOutlet(ctx, outlet_id, org_id);
  if (!value) return Fail(value.error().Wrap("failed to get total value"));
  s.TotalValue = *value;
  return s;
}

Result<double> InventoryReportRepositoryImpl::GetTotalValueByOutlet(const Context& ctx, const UUID& outlet_id,
                                                                   const UUID& org_id) const {
  return Scalar<double>(ctx, *db_, kTotalValue, db::P(outlet_id, org_id), "failed to get total value");
}

Result<std::vector<models::InventoryProductDetail>> InventoryReportRepositoryImpl::GetProductLines(
    const Context& ctx, const models::InventoryReportFilter& f, const UUID& org_id) const {
  db::ListQuery q{std::string(kProductLinesFrom)};
  // Added even when the filter names no outlet, so a missing id does not widen the report to all
  // outlets.
  q.Equal("inventory.outlet_id", db::ToParam(f.OutletID.value_or(UUID{})));
  q.Equal("products.organization_id", db::ToParam(org_id));
  if (f.CategoryID) q.Equal("products.category_id", db::ToParam(*f.CategoryID));
  // Same rule as kCountLowStockProducts. Together with ShowZeroStock it selects nothing, since a
  // quantity cannot be above 0 and equal to 0.
  if (f.ShowLowStock.value_or(false)) {
    q.Condition("inventory.quantity <= inventory.reorder_level AND inventory.quantity > 0");
  }
  if (f.ShowZeroStock.value_or(false)) q.Condition("inventory.quantity = 0");
  // The category name is NULL for a product without a category, which does not match, but the
  // product can still be found by its own name.
  if (f.Search && !f.Search->empty()) q.Search({"products.name", "categories.name"}, *f.Search);
  // The id settles the order of products with the same name, so that lines do not shift between
  // pages.
  q.OrderBy("products.name ASC, inventory.id");
  PageOf(q, f);
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<models::InventoryProductDetail>> {
    // The SQL is put together and run here rather than by db::ListPage, so a query that was
    // refused has to be stopped before SelectSql.
    if (q.Refusal()) return Fail(*q.Refusal());
    std::vector<models::InventoryProductDetail> out;
    for (const auto& row : db::Exec(tx, q.SelectSql(kProductLineColumns), q.SelectParams())) {
      models::InventoryProductDetail d;
      db::Read(row["id"], d.ID);
      db::Read(row["product_id"], d.ProductID);
      db::Read(row["product_name"], d.ProductName);
      db::Read(row["category_name"], d.CategoryName);
      db::Read(row["quantity"], d.Quantity);
      db::Read(row["reorder_level"], d.ReorderLevel);
      db::Read(row["unit_cost"], d.UnitCost);
      db::Read(row["total_value"], d.TotalValue);
      db::Read(row["updated_at"], d.UpdatedAt);
      // Worked out from the values just read, so the flags are set whatever the filter asked for.
      d.IsLowStock = d.Quantity > 0 && d.Quantity <= d.ReorderLevel;
      d.IsZeroStock = d.Quantity == 0;
      out.push_back(std::move(d));
    }
    return out;
  });
}

// Follows GetProductLines, but stock and cost sit on the ingredient itself, and there is no
// category condition: a CategoryID in the filter has no effect here.
Result<std::vector<models::InventoryIngredientDetail>> InventoryReportRepositoryImpl::GetIngredientLines(
    const Context& ctx, const models::InventoryReportFilter& f, const UUID& org_id) const {
  db::ListQuery q{std::string(kIngredientLinesFrom)};
  q.Equal("ingredients.outlet_id", db::ToParam(f.OutletID.value_or(UUID{})));
  q.Equal("ingredients.organization_id", db::ToParam(org_id));
  // Inactive ingredients are left out here as in the ingredient counts, so the lines and the
  // summary cover the same set.
  q.Condition("ingredients.is_active = true");
  // With both flags set the two conditions still leave the ingredients at exactly 0, where the
  // product lines would be empty.
  if (f.ShowLowStock.value_or(false)) q.Condition("ingredients.stock <= 0");
  if (f.ShowZeroStock.value_or(false)) q.Condition("ingredients.stock = 0");
  if (f.Search && !f.Search->empty()) q.Search({"ingredients.name", "units.name"}, *f.Search);
  q.OrderBy("ingredients.name ASC, ingredients.id");
  PageOf(q, f);
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<models::InventoryIngredientDetail>> {
    if (q.Refusal()) return Fail(*q.Refusal());
    std::vector<models::InventoryIngredientDetail> out;
    for (const auto& row : db::Exec(tx, q.SelectSql(kIngredientLineColumns), q.SelectParams())) {
      models::InventoryIngredientDetail d;
      db::Read(row["id"], d.ID);
      // An ingredient has no separate stock row, so the line and the ingredient share one id.
      d.IngredientID = d.ID;
      db::Read(row["name"], d.IngredientName);
      db::Read(row["unit_name"], d.UnitName);
      db::Read(row["stock"], d.Stock);
      db::Read(row["unit_cost"], d.UnitCost);
      db::Read(row["total_value"], d.TotalValue);
      db::Read(row["updated_at"], d.UpdatedAt);
      // Quantity is the whole part of the stock, cut towards zero: 2.9 gives 2 and -2.9 gives -2.
      // The flags below use the exact stock, so 0.4 shows a Quantity of 0 and is still not zero
      // stock.
      d.Quantity = static_cast<std::int64_t>(std::trunc(d.Stock));
      d.IsLowStock = d.Stock <= 0;
      d.IsZeroStock = d.Stock == 0;
      out.push_back(std::move(d));
    }
    return out;
  });
}

}  // namespace pos::repository
