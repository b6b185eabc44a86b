#pragma once
// The two inventory report routes of one outlet. They answer under the
// inventory handler's name, as the rest of the inventory routes do.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/inventory_report_service.hpp"

namespace pos::handler {

class InventoryReportHandler {
 public:
  explicit InventoryReportHandler(std::shared_ptr<const service::InventoryReportService> service)
      : reportService_(std::move(service)) {}

  void GetInventoryReportSummary(router::Context& c) const;
  void GetInventoryReportDetails(router::Context& c) const;

 private:
  std::shared_ptr<const service::InventoryReportService> reportService_;
};

std::shared_ptr<InventoryReportHandler> NewInventoryReportHandler(
    std::shared_ptr<const service::InventoryReportService> service);

}  // namespace pos::handler
