/*
 * Builds an outlet's receipt-printer settings from stored key and value pairs, filling absent keys
 * with defaults, and writes changed keys one at a time. Reading and updating both start with
 * checkOutlet, so the settings repository is reached only after the outlet was found in the given
 * organization. An update ends by calling the read, so both answer in the same form.
 */
#include "internal/processor/outlet_setting_processor.hpp"

#include "internal/processor/processor_util.hpp"

namespace pos::processor {

std::shared_ptr<OutletSettingProcessorImpl> NewOutletSettingProcessorImpl(
    std::shared_ptr<const repository::OutletSettingRepository> settings,
    std::shared_ptr<const repository::OutletRepository> outlets) {
  return std::make_shared<OutletSettingProcessorImpl>(std::move(settings), std::move(outlets));
}

// A missing outlet and another organization's outlet answer alike.
Result<entities::Outlet> OutletSettingProcessorImpl::checkOutlet(const Context& ctx, const UUID& outlet_id,
                                                                 const UUID& organization_id) const {
  return OwnedBy(outletRepo_->GetByID(ctx, outlet_id), organization_id, "outlet not found");
}

Result<contract::OutletPrinterSettings> OutletSettingProcessorImpl::GetPrinterSettings(
    const Context& ctx, const UUID& outlet_id, const UUID& organization_id) const {
  // The outlet is kept, not just checked, because its name is the default for the printed outlet
  // name.
  auto outlet = checkOutlet(ctx, outlet_id, organization_id);
  if (!outlet) return Fail(outlet.error());
  auto stored = settingRepo_->GetPrinterSettingsByOutletID(ctx, outlet_id);
  if (!stored) return Fail(stored.error().Wrap("failed to get printer settings"));

  // A stored value wins even when it is empty.
  auto value = [&](std::string_view key, std::string fallback) {
    auto it = stored->find(std::string(key));
    return it != stored->end() ? it->second : fallback;
  };
  using namespace entities;
  // With nothing stored, an outlet named "North" yields outlet_name "North", paper_size "80mm",
  // the two footer defaults, and an empty address and phone number.
  return contract::OutletPrinterSettings{
      .outlet_name = value(kPrinterOutletName, outlet->Name),
      .address = value(kPrinterAddress, ""),
      .phone_number = value(kPrinterPhoneNumber, ""),
      .paper_size = value(kPrinterPaperSize, "80mm"),
      .footer = value(kPrinterFooter, "Thank you for your purchase!"),
      .footer_hashtag = value(kPrinterFooterHashtag, "#ThankYou"),
  };
}

Result<contract::OutletPrinterSettings> OutletSettingProcessorImpl::UpdatePrinterSettings(
    const Context& ctx, const UUID& outlet_id, const UUID& organization_id,
    const contract::UpdateOutletPrinterSettingsRequest& req) const {
  if (auto outlet = checkOutlet(ctx, outlet_id, organization_id); !outlet) return Fail(outlet.error());

  using namespace entities;
  // Ties a request member to its storage key and error text. The value is a reference into req, so
  // a Change must not outlive the request; here the array lives only within this call.
  struct Change {
    const std::optional<std::string>& value;
    std::string_view key;
    std::string_view failure;
  };
  // The order of this table is the order of the writes. If the phone number fails, the outlet name
  // and address are already stored and the paper size is not attempted.
  const Change changes[] = {
      {req.outlet_name, kPrinterOutletName, "failed to update outlet name"},
      {req.address, kPrinterAddress, "failed to update address"},
      {req.phone_number, kPrinterPhoneNumber, "failed to update phone number"},
      {req.paper_size, kPrinterPaperSize, "failed to update paper size"},
      {req.footer, kPrinterFooter, "failed to update footer"},
      {req.footer_hashtag, kPrinterFooterHashtag, "failed to update footer hashtag"},
  };
  // Key by key; a failure stops here and the keys already written stay.
  for (const Change& ch : changes) {
    // An absent member is skipped, whereas one given as "" is stored and from then on hides the
    // default.
    if (!ch.value) continue;
    OutletSetting setting;
    setting.OutletID = outlet_id;
    setting.Key = std::string(ch.key);
    setting.Value = *ch.value;
    if (auto st = settingRepo_->Upsert(ctx, setting); !st) return Fail(st.error().Wrap(ch.failure));
  }
  // Rereads everything, so a request with only a footer still answers with all six settings. This
  // repeats the outlet check.
  return GetPrinterSettings(ctx, outlet_id, organization_id);
}

}  // namespace pos::processor
