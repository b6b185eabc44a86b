/*
 * Declares the payment_methods row, the type names it uses and the check for them. Type is a plain
 * string, so the struct accepts any text and IsPaymentMethodType has to be called separately.
 */
#pragma once
// A payment method of an organization: how its orders can be paid.
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

// PaymentMethodType values.
inline constexpr std::string_view kPaymentMethodCash = "cash";
inline constexpr std::string_view kPaymentMethodCard = "card";
inline constexpr std::string_view kPaymentMethodDigitalWallet = "digital_wallet";
inline constexpr std::string_view kPaymentMethodQR = "qr";
inline constexpr std::string_view kPaymentMethodEDC = "edc";
bool IsPaymentMethodType(std::string_view t);

struct PaymentMethod {
  UUID ID{};
  UUID OrganizationID{};
  std::string Name;
  std::string Type;
  std::optional<std::string> Processor;
  entities::Metadata Configuration;
  bool IsActive = true;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Table() spells this name out again, so the two must change together.
  static std::string_view TableName() { return "payment_methods"; }
  static const db::Table<PaymentMethod>& Table();
};

}  // namespace pos::entities
