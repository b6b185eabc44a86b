#pragma once
// HTTP bodies of the receipt-printer settings of an outlet.
#include <optional>
#include <string>

#include "internal/contract/response.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/error.hpp"

namespace pos::contract {

struct OutletPrinterSettings {
  std::string outlet_name;
  std::string address;
  std::string phone_number;
  std::string paper_size;
  std::string footer;
  std::string footer_hashtag;

  Json ToJson() const;
};

// Absent or null members leave their setting unchanged; any text given,
// the empty text included, is stored as sent.
struct UpdateOutletPrinterSettingsRequest {
  std::optional<std::string> outlet_name;
  std::optional<std::string> address;
  std::optional<std::string> phone_number;
  std::optional<std::string> paper_size;
  std::optional<std::string> footer;
  std::optional<std::string> footer_hashtag;

  static const router::JsonRecord<UpdateOutletPrinterSettingsRequest>& JsonFields();
};

}  // namespace pos::contract
