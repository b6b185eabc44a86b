#pragma once
// One key/value setting of an outlet; at most one row per outlet and key.
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

struct OutletSetting {
  UUID ID{};
  UUID OutletID{};
  std::string Key;
  std::string Value;
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view TableName() { return "outlet_settings"; }
  static const db::Table<OutletSetting>& Table();
};

// Receipt printer keys, in the order they are read and written.
inline constexpr std::string_view kPrinterOutletName = "printer_outlet_name";
inline constexpr std::string_view kPrinterAddress = "printer_address";
inline constexpr std::string_view kPrinterPhoneNumber = "printer_phone_number";
inline constexpr std::string_view kPrinterPaperSize = "printer_paper_size";
inline constexpr std::string_view kPrinterFooter = "printer_footer";
inline constexpr std::string_view kPrinterFooterHashtag = "printer_footer_hashtag";

}  // namespace pos::entities
