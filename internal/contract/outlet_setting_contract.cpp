/*
 * Writes an outlet's printer settings to JSON and maps an update body onto optional members. Both
 * sides use the same six keys, so a settings answer has the shape of a full update.
 */
#include "internal/contract/outlet_setting_contract.hpp"

namespace pos::contract {

Json OutletPrinterSettings::ToJson() const {
  // All six keys are written each time; an unset text appears as "" and not as null.
  return Json{{"outlet_name", outlet_name}, {"address", address}, {"phone_number", phone_number},
              {"paper_size", paper_size},   {"footer", footer},   {"footer_hashtag", footer_hashtag}};
}

const router::JsonRecord<UpdateOutletPrinterSettingsRequest>& UpdateOutletPrinterSettingsRequest::JsonFields() {
  using R = UpdateOutletPrinterSettingsRequest;
  static const auto r = router::JsonRecord<R>("UpdateOutletPrinterSettingsRequest")
                            .Field("outlet_name", &R::outlet_name)
                            .Field("address", &R::address)
                            .Field("phone_number", &R::phone_number)
                            .Field("paper_size", &R::paper_size)
                            .Field("footer", &R::footer)
                            .Field("footer_hashtag", &R::footer_hashtag);
  return r;
}

}  // namespace pos::contract
