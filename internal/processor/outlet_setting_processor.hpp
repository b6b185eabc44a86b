/*
 * Declares an interface for reading and updating the printer settings of one outlet, and an
 * implementation that combines a settings repository with an outlet repository. The outlet
 * repository serves to confirm that the outlet belongs to the given organization and to supply its
 * name as a default; the settings repository holds the stored values.
 */
#pragma once
// Receipt-printer settings of an outlet: stored keys, defaults for the rest.
#include <memory>

#include "internal/contract/outlet_setting_contract.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/outlet_setting_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

class OutletSettingProcessor {
 public:
  virtual ~OutletSettingProcessor() = default;
  virtual Result<contract::OutletPrinterSettings> GetPrinterSettings(const Context& ctx, const UUID& outlet_id,
                                                                     const UUID& organization_id) const = 0;
  // Answers with the full settings after the change, not only the members that were sent. Members
  // left out of the request keep their stored value or default.
  virtual Result<contract::OutletPrinterSettings> UpdatePrinterSettings(
      const Context& ctx, const UUID& outlet_id, const UUID& organization_id,
      const contract::UpdateOutletPrinterSettingsRequest& req) const = 0;
};

class OutletSettingProcessorImpl final : public OutletSettingProcessor {
 public:
  OutletSettingProcessorImpl(std::shared_ptr<const repository::OutletSettingRepository> settings,
                             std::shared_ptr<const repository::OutletRepository> outlets)
      : settingRepo_(std::move(settings)), outletRepo_(std::move(outlets)) {}

  Result<contract::OutletPrinterSettings> GetPrinterSettings(const Context& ctx, const UUID& outlet_id,
                                                             const UUID& organization_id) const override;
  Result<contract::OutletPrinterSettings> UpdatePrinterSettings(
      const Context& ctx, const UUID& outlet_id, const UUID& organization_id,
      const contract::UpdateOutletPrinterSettingsRequest& req) const override;

 private:
  // Must succeed before the settings repository is used, since the settings are fetched and
  // written by outlet id without an organization.
  Result<entities::Outlet> checkOutlet(const Context& ctx, const UUID& outlet_id, const UUID& organization_id) const;

  // Holds only the keys that were written; defaults are worked out on reading and are not stored.
  std::shared_ptr<const repository::OutletSettingRepository> settingRepo_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
};

std::shared_ptr<OutletSettingProcessorImpl> NewOutletSettingProcessorImpl(
    std::shared_ptr<const repository::OutletSettingRepository> settings,
    std::shared_ptr<const repository::OutletRepository> outlets);

}  // namespace pos::processor
