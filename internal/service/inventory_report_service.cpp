/*
 * Fetches inventory reports from the processor and rewrites them as contract bodies. The summary
 * conversion is shared: it is the whole answer of one report and the head of the other, so both
 * show the same fields. The detailed report then adds product and ingredient lines in the order
 * the processor gave them. Processor errors are returned before any conversion starts.
 */
#include "internal/service/inventory_report_service.hpp"

#include "internal/util/uuid.hpp"

namespace pos::service {
namespace {

// Floor drops the fraction and always rounds towards the past: 12:00:05.900 becomes 12:00:05,
// never 12:00:06.
Time ToSecond(Time t) { return std::chrono::floor<std::chrono::seconds>(t); }

// A field added to the summary has to be copied here once to appear in both reports.
contract::InventoryReportSummaryResponse ToResponse(const models::InventoryReportSummary& s) {
  contract::InventoryReportSummaryResponse r;
  r.total_products = s.TotalProducts;
  r.total_ingredients = s.TotalIngredients;
  r.total_value = s.TotalValue;
  r.low_stock_products = s.LowStockProducts;
  r.low_stock_ingredients = s.LowStockIngredients;
  r.zero_stock_products = s.ZeroStockProducts;
  r.zero_stock_ingredients = s.ZeroStockIngredients;
  r.total_sold_products = s.TotalSoldProducts;
  r.total_sold_ingredients = s.TotalSoldIngredients;
  r.outlet_id = util::ToString(s.OutletID);
  r.outlet_name = s.OutletName;
  r.generated_at = FormatRFC3339Local(ToSecond(s.GeneratedAt));  // the server's clock, in its zone
  return r;
}

}  // namespace

std::shared_ptr<InventoryReportServiceImpl> NewInventoryReportService(
    std::shared_ptr<const processor::InventoryReportProcessor> processor) {
  return std::make_shared<InventoryReportServiceImpl>(std::move(processor));
}

Result<contract::InventoryReportSummaryResponse> InventoryReportServiceImpl::GetInventoryReportSummary(
    const Context& ctx, const UUID& outlet_id, const UUID& org_id, const std::optional<Time>& date_from,
    const std::optional<Time>& date_to) const {
  // The date bounds are passed as optionals, so an absent bound reaches the processor as absent
  // and no default is put in its place.
  auto s = reportProcessor_->GetInventoryReportSummary(ctx, outlet_id, org_id, date_from, date_to);
  if (!s) return Fail(s.error());
  return ToResponse(*s);
}

Result<contract::InventoryReportDetailResponse> InventoryReportServiceImpl::GetInventoryReportDetails(
    const Context& ctx, const models::InventoryReportFilter& filter, const UUID& org_id) const {
  auto d = reportProcessor_->GetInventoryReportDetails(ctx, filter, org_id);
  if (!d) return Fail(d.error());
  contract::InventoryReportDetailResponse r;
  r.summary = ToResponse(d->Summary);
  // An empty list adds no lines, and the answer is still a success.
  for (const auto& l : d->Products) {
    contract::InventoryProductDetailResponse p;
    p.id = util::ToString(l.ID);
    p.product_id = util::ToString(l.ProductID);
    p.product_name = l.ProductName;
    p.category_name = l.CategoryName;
    p.quantity = l.Quantity;
    p.reorder_level = l.ReorderLevel;
    p.unit_cost = l.UnitCost;
    p.total_value = l.TotalValue;
    p.total_sold = l.TotalSold;
    p.is_low_stock = l.IsLowStock;
    p.is_zero_stock = l.IsZeroStock;
    // Uses FormatRFC3339, unlike the summary's generated_at, which goes through the local variant.
    p.updated_at = FormatRFC3339(ToSecond(l.UpdatedAt));
    // The line is moved because it is rebuilt on each pass and not read again.
    r.products.push_back(std::move(p));
  }
  // Same shape as the product lines, but with a unit name in place of a category name.
  for (const auto& l : d->Ingredients) {
    contract::InventoryIngredientDetailResponse i;
    i.id = util::ToString(l.ID);
    i.ingredient_id = util::ToString(l.IngredientID);
    i.ingredient_name = l.IngredientName;
    i.unit_name = l.UnitName;
    i.quantity = l.Quantity;
    i.reorder_level = l.ReorderLevel;
    i.unit_cost = l.UnitCost;
    i.total_value = l.TotalValue;
    i.total_sold = l.TotalSold;
    i.is_low_stock = l.IsLowStock;
    i.is_zero_stock = l.IsZeroStock;
    i.updated_at = FormatRFC3339(ToSecond(l.UpdatedAt));
    r.ingredients.push_back(std::move(i));
  }
  return r;
}

}  // namespace pos::service
