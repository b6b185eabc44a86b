/*
 * Declares the two report calls for an outlet, a short summary and a detailed version, as an
 * interface with one implementation. The implementation combines three repositories: report
 * queries, the movement ledger and outlets. Both calls take the organization id as an argument and
 * return a Result, so a refused outlet and a failed query reach the caller as errors. No state is
 * kept between calls.
 */
#pragma once
// The inventory reports of one outlet of the caller's organization: stock
// figures from the report queries, sold totals from the ledger.
#include <memory>
#include <optional>

#include "internal/appcontext/context.hpp"
#include "internal/models/inventory_report_model.hpp"
#include "internal/repository/inventory_movement_repository.hpp"
#include "internal/repository/inventory_report_repository.hpp"
#include "internal/repository/outlet_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// Lets callers hold the reports without depending on the repositories behind them.
class InventoryReportProcessor {
 public:
  virtual ~InventoryReportProcessor() = default;
  virtual Result<models::InventoryReportSummary> GetInventoryReportSummary(const Context& ctx, const UUID& outlet_id,
                                                                           const UUID& org_id,
                                                                           const std::optional<Time>& date_from,
                                                                           const std::optional<Time>& date_to) const = 0;
  // The outlet comes inside the filter here, where it is optional in type but required in
  // practice: a filter without one is refused before any query runs.
  virtual Result<models::InventoryReportDetail> GetInventoryReportDetails(const Context& ctx,
                                                                          const models::InventoryReportFilter& filter,
                                                                          const UUID& org_id) const = 0;
};

class InventoryReportProcessorImpl final : public InventoryReportProcessor {
 public:
  // The initialisers follow the order in which the members are declared, which is the order C++
  // uses in any case.
  InventoryReportProcessorImpl(std::shared_ptr<const repository::InventoryReportRepository> reports,
                               std::shared_ptr<const repository::InventoryMovementRepository> movements,
                               std::shared_ptr<const repository::OutletRepository> outlets)
      : reportRepo_(std::move(reports)), movementRepo_(std::move(movements)), outletRepo_(std::move(outlets)) {}

  Result<models::InventoryReportSummary> GetInventoryReportSummary(const Context& ctx, const UUID& outlet_id,
                                                                   const UUID& org_id,
                                                                   const std::optional<Time>& date_from,
                                                                   const std::optional<Time>& date_to) const override;
  Result<models::InventoryReportDetail> GetInventoryReportDetails(const Context& ctx,
                                                                  const models::InventoryReportFilter& filter,
                                                                  const UUID& org_id) const override;

 private:
  // Has to succeed before Summary is called, because Summary passes the ids straight to the
  // queries without checking that they match.
  Status CheckOutlet(const Context& ctx, const UUID& outlet_id, const UUID& org_id) const;
  // Shared by both public calls; it leaves the outermost error text to them, so each failure names
  // the report that was asked for.
  Result<models::InventoryReportSummary> Summary(const Context& ctx, const UUID& outlet_id, const UUID& org_id,
                                                 const std::optional<Time>& date_from,
                                                 const std::optional<Time>& date_to) const;

  // Shared ownership of const repositories keeps them alive for as long as this object exists.
  std::shared_ptr<const repository::InventoryReportRepository> reportRepo_;
  std::shared_ptr<const repository::InventoryMovementRepository> movementRepo_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
};

// Gives back the concrete class, which converts to a pointer to the interface.
std::shared_ptr<InventoryReportProcessorImpl> NewInventoryReportProcessorImpl(
    std::shared_ptr<const repository::InventoryReportRepository> reports,
    std::shared_ptr<const repository::InventoryMovementRepository> movements,
    std::shared_ptr<const repository::OutletRepository> outlets);

}  // namespace pos::processor
