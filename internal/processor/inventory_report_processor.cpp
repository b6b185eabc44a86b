/*
 * Builds an outlet's inventory report by joining stock figures from one repository with sold
 * totals summed from the movement ledger. Both public calls first check that the outlet belongs to
 * the given organization, and then share Summary for the headline figures. The detailed report
 * goes on to fetch product and ingredient lines and fills in a sold total for each of them. An
 * error at any step ends the call, so a partly filled report is not returned.
 */
#include "internal/processor/inventory_report_processor.hpp"

#include "internal/util/uuid.hpp"

namespace pos::processor {
namespace {

// Payments record recipe consumption as "ingredient" movements; "sale" is kept
// for any sale recorded on an ingredient itself.
const std::vector<std::string> kProductSales{std::string(entities::kMovementSale)};
const std::vector<std::string> kIngredientSales{std::string(entities::kMovementSale),
                                                std::string(entities::kMovementIngredient)};

// Builds a ledger query for the whole outlet: ItemID is left unset here, and the detail report
// sets it afterwards to narrow the query to one item. An absent date is passed on as absent, which
// leaves that end of the period without a bound from here.
repository::SoldQuery Sold(const UUID& org_id, const UUID& outlet_id, std::string_view item_type,
                           const std::optional<Time>& from, const std::optional<Time>& to) {
  repository::SoldQuery q;
  q.OrganizationID = org_id;
  q.OutletID = outlet_id;
  q.ItemType = std::string(item_type);
  // Any item type other than product gets the ingredient list, so a new item type would need its
  // own branch.
  q.MovementTypes = item_type == entities::kItemTypeProduct ? kProductSales : kIngredientSales;
  q.DateFrom = from;
  q.DateTo = to;
  return q;
}

}  // namespace

std::shared_ptr<InventoryReportProcessorImpl> NewInventoryReportProcessorImpl(
    std::shared_ptr<const repository::InventoryReportRepository> reports,
    std::shared_ptr<const repository::InventoryMovementRepository> movements,
    std::shared_ptr<const repository::OutletRepository> outlets) {
  return std::make_shared<InventoryReportProcessorImpl>(std::move(reports), std::move(movements), std::move(outlets));
}

// Tells a failed lookup and a foreign outlet apart by message. The lookup result is tested first
// because the organization can be read only from an outlet that was found.
Status InventoryReportProcessorImpl::CheckOutlet(const Context& ctx, const UUID& outlet_id, const UUID& org_id) const {
  auto outlet = outletRepo_->GetByID(ctx, outlet_id);
  if (!outlet) return Fail(outlet.error().Wrap("outlet not found"));
  if (outlet->OrganizationID != org_id) return Fail("outlet does not belong to the organization");
  return Ok();
}

Result<models::InventoryReportSummary> InventoryReportProcessorImpl::Summary(const Context& ctx, const UUID& outlet_id,
                                                                            const UUID& org_id,
                                                                            const std::optional<Time>& date_from,
                                                                            const std::optional<Time>& date_to) const {
  auto summary = reportRepo_->GetStockSummary(ctx, outlet_id, org_id);
  if (!summary) return Fail(summary.error());
  // Shared by both ledger lookups as the second wrap; the first wrap says whether products or
  // ingredients failed.
  constexpr std::string_view kSoldFailure = "failed to get total sold from movements";
  auto products = movementRepo_->GetTotalSold(
      ctx, Sold(org_id, outlet_id, entities::kItemTypeProduct, date_from, date_to));
  if (!products) return Fail(products.error().Wrap("failed to get total sold products").Wrap(kSoldFailure));
  auto ingredients = movementRepo_->GetTotalSold(
      ctx, Sold(org_id, outlet_id, entities::kItemTypeIngredient, date_from, date_to));
  if (!ingredients) return Fail(ingredients.error().Wrap("failed to get total sold ingredients").Wrap(kSoldFailure));
  // Assigned after both lookups have succeeded, which is what makes dereferencing the two results
  // valid.
  summary->TotalSoldProducts = *products;
  summary->TotalSoldIngredients = *ingredients;
  return summary;
}

Result<models::InventoryReportSummary> InventoryReportProcessorImpl::GetInventoryReportSummary(
    const Context& ctx, const UUID& outlet_id, const UUID& org_id, const std::optional<Time>& date_from,
    const std::optional<Time>& date_to) const {
  // The ownership error is returned as it is, without the report wrap that failures of Summary
  // receive.
  if (auto st = CheckOutlet(ctx, outlet_id, org_id); !st) return Fail(st.error());
  auto summary = Summary(ctx, outlet_id, org_id, date_from, date_to);
  if (!summary) return Fail(summary.error().Wrap("failed to get inventory report summary"));
  return summary;
}

Result<models::InventoryReportDetail> InventoryReportProcessorImpl::GetInventoryReportDetails(
    const Context& ctx, const models::InventoryReportFilter& filter, const UUID& org_id) const {
  // Must come before the dereference below, since reading an empty optional is undefined.
  if (!filter.OutletID) return Fail("outlet_id is required for inventory report");
  const UUID outlet_id = *filter.OutletID;
  if (auto st = CheckOutlet(ctx, outlet_id, org_id); !st) return Fail(st.error());

  // Called on the spot, so that the early returns inside it all meet at one place below, where the
  // common error text is added once.
  auto details = [&]() -> Result<models::InventoryReportDetail> {
    models::InventoryReportDetail d;
    auto summary = Summary(ctx, outlet_id, org_id, filter.DateFrom, filter.DateTo);
    if (!summary) return Fail(summary.error().Wrap("failed to get report summary"));
    d.Summary = std::move(*summary);

    auto products = reportRepo_->GetProductLines(ctx, filter, org_id);
    if (!products) return Fail(products.error().Wrap("failed to get products details"));
    // Runs one ledger query per line: 40 products and 60 ingredients cost 100 queries, on top of
    // the two made by Summary. The loop takes references, so TotalSold lands in the vector that is
    // moved into the report afterwards.
    for (auto& line : *products) {
      auto q = Sold(org_id, outlet_id, entities::kItemTypeProduct, filter.DateFrom, filter.DateTo);
      q.ItemID = line.ProductID;
      auto sold = movementRepo_->GetTotalSold(ctx, q);
      if (!sold) return Fail(sold.error().Wrap("failed to get total sold for product " + util::ToString(line.ProductID)));
      line.TotalSold = *sold;
    }
    d.Products = std::move(*products);

    auto ingredients = reportRepo_->GetIngredientLines(ctx, filter, org_id);
    if (!ingredients) return Fail(ingredients.error().Wrap("failed to get ingredients details"));
    for (auto& line : *ingredients) {
      // A fresh query per line, with the same outlet and dates as the summary, so the line totals
      // and the headline total cover the same period.
      auto q = Sold(org_id, outlet_id, entities::kItemTypeIngredient, filter.DateFrom, filter.DateTo);
      q.ItemID = line.IngredientID;
      auto sold = movementRepo_->GetTotalSold(ctx, q);
      if (!sold) {
        return Fail(sold.error().Wrap("failed to get total sold for ingredient " + util::ToString(line.IngredientID)));
      }
      line.TotalSold = *sold;
    }
    d.Ingredients = std::move(*ingredients);
    return d;
  }();
  if (!details) return Fail(details.error().Wrap("failed to get inventory report details"));
  return details;
}

}  // namespace pos::processor
