#pragma once
// The report queries over one outlet's stock rows and ingredients. Every
// statement is confined to the organization given, so another organization's
// products, categories or ingredients never count. The ledger's sold totals
// come from the movement repository.
#include <memory>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/models/inventory_report_model.hpp"
#include "internal/util/uuid.hpp"

namespace pos::repository {

using appcontext::Context;
using util::UUID;

class InventoryReportRepository {
 public:
  virtual ~InventoryReportRepository() = default;
  // The counts, the outlet's name and the stock value; no sold totals.
  virtual Result<models::InventoryReportSummary> GetStockSummary(const Context& ctx, const UUID& outlet_id,
                                                                 const UUID& org_id) const = 0;
  // Sum of quantity × product cost over the outlet's stock rows; 0 without rows.
  virtual Result<double> GetTotalValueByOutlet(const Context& ctx, const UUID& outlet_id, const UUID& org_id) const = 0;
  // One line per stock row, by product name; sold totals left at 0.
  virtual Result<std::vector<models::InventoryProductDetail>> GetProductLines(
      const Context& ctx, const models::InventoryReportFilter& filter, const UUID& org_id) const = 0;
  // One line per active ingredient of the outlet, by name; sold totals left at 0.
  virtual Result<std::vector<models::InventoryIngredientDetail>> GetIngredientLines(
      const Context& ctx, const models::InventoryReportFilter& filter, const UUID& org_id) const = 0;
};

class InventoryReportRepositoryImpl final : public InventoryReportRepository {
 public:
  explicit InventoryReportRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Result<models::InventoryReportSummary> GetStockSummary(const Context& ctx, const UUID& outlet_id,
                                                         const UUID& org_id) const override;
  Result<double> GetTotalValueByOutlet(const Context& ctx, const UUID& outlet_id, const UUID& org_id) const override;
  Result<std::vector<models::InventoryProductDetail>> GetProductLines(const Context& ctx,
                                                                      const models::InventoryReportFilter& filter,
                                                                      const UUID& org_id) const override;
  Result<std::vector<models::InventoryIngredientDetail>> GetIngredientLines(
      const Context& ctx, const models::InventoryReportFilter& filter, const UUID& org_id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<InventoryReportRepositoryImpl> NewInventoryReportRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
