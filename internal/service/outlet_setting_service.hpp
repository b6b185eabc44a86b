/*
 * A thin layer whose methods hand their arguments to the processor and return its Result as it is.
 * No envelope is built here, so callers must test the Result and shape the answer themselves.
 */
#pragma once
// Printer settings of an outlet; forwards to the processor.
#include <memory>

#include "internal/processor/outlet_setting_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class OutletSettingService {
 public:
  virtual ~OutletSettingService() = default;
  // The outlet id comes before the organization id, the reverse of OutletService::GetOutletByID;
  // both are UUIDs, so the compiler won't catch a swap.
  virtual Result<contract::OutletPrinterSettings> GetPrinterSettings(const Context& ctx, const UUID& outlet_id,
                                                                     const UUID& organization_id) const = 0;
  virtual Result<contract::OutletPrinterSettings> UpdatePrinterSettings(
      const Context& ctx, const UUID& outlet_id, const UUID& organization_id,
      const contract::UpdateOutletPrinterSettingsRequest& req) const = 0;
};

class OutletSettingServiceImpl final : public OutletSettingService {
 public:
  explicit OutletSettingServiceImpl(std::shared_ptr<const processor::OutletSettingProcessor> processor)
      : settingProcessor_(std::move(processor)) {}

  Result<contract::OutletPrinterSettings> GetPrinterSettings(const Context& ctx, const UUID& outlet_id,
                                                             const UUID& organization_id) const override {
    return settingProcessor_->GetPrinterSettings(ctx, outlet_id, organization_id);
  }
  Result<contract::OutletPrinterSettings> UpdatePrinterSettings(
      const Context& ctx, const UUID& outlet_id, const UUID& organization_id,
      const contract::UpdateOutletPrinterSettingsRequest& req) const override {
    return settingProcessor_->UpdatePrinterSettings(ctx, outlet_id, organization_id, req);
  }

 private:
  // Must not be null, as both methods dereference it unchecked.
  std::shared_ptr<const processor::OutletSettingProcessor> settingProcessor_;
};

// The body sits in a header, so inline is needed: without it, two sources including this header
// would each define the function and fail to link.
inline std::shared_ptr<OutletSettingServiceImpl> NewOutletSettingService(
    std::shared_ptr<const processor::OutletSettingProcessor> processor) {
  return std::make_shared<OutletSettingServiceImpl>(std::move(processor));
}

}  // namespace pos::service
