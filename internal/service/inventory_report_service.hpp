/*
 * Declares two inventory reports, a summary and a detailed one, as an interface and a final
 * implementation over a shared processor. Both return a Result holding either the finished body or
 * an error.
 */
#pragma once
// The inventory reports as answer bodies: ids as text, instants to the second.
#include <memory>
#include <optional>

#include "internal/contract/inventory_report_contract.hpp"
#include "internal/processor/inventory_report_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class InventoryReportService {
 public:
  virtual ~InventoryReportService() = default;
  // Either date may be absent independently of the other, as each is its own optional.
  virtual Result<contract::InventoryReportSummaryResponse> GetInventoryReportSummary(
      const Context& ctx, const UUID& outlet_id, const UUID& org_id, const std::optional<Time>& date_from,
      const std::optional<Time>& date_to) const = 0;
  // The outlet and dates are not separate arguments here; what narrows the report comes in the
  // filter, with the organization beside it.
  virtual Result<contract::InventoryReportDetailResponse> GetInventoryReportDetails(
      const Context& ctx, const models::InventoryReportFilter& filter, const UUID& org_id) const = 0;
};

class InventoryReportServiceImpl final : public InventoryReportService {
 public:
  explicit InventoryReportServiceImpl(std::shared_ptr<const processor::InventoryReportProcessor> processor)
      : reportProcessor_(std::move(processor)) {}

  Result<contract::InventoryReportSummaryResponse> GetInventoryReportSummary(
      const Context& ctx, const UUID& outlet_id, const UUID& org_id, const std::optional<Time>& date_from,
      const std::optional<Time>& date_to) const override;
  Result<contract::InventoryReportDetailResponse> GetInventoryReportDetails(
      const Context& ctx, const models::InventoryReportFilter& filter, const UUID& org_id) const override;

 private:
  // Dereferenced by both reports without a test, so it must be set at construction.
  std::shared_ptr<const processor::InventoryReportProcessor> reportProcessor_;
};

std::shared_ptr<InventoryReportServiceImpl> NewInventoryReportService(
    std::shared_ptr<const processor::InventoryReportProcessor> processor);

}  // namespace pos::service
