#include "internal/entities/payment_method_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

// The match is exact and case-sensitive: "qr" passes, "QR" and an empty text do not. A new type
// constant has to be added to this list too.
bool IsPaymentMethodType(std::string_view t) {
  return t == kPaymentMethodCash || t == kPaymentMethodCard || t == kPaymentMethodDigitalWallet ||
         t == kPaymentMethodQR || t == kPaymentMethodEDC;
}

const db::Table<PaymentMethod>& PaymentMethod::Table() {
  using P = PaymentMethod;
  static const db::Table<P> t{
      "payment_methods",
      {
          db::Col("id", &P::ID, db::Expression()),
          db::Col("organization_id", &P::OrganizationID),
          db::Col("name", &P::Name),
          db::Col("type", &P::Type),
          db::Col("processor", &P::Processor),
          db::Col("configuration", &P::Configuration),
          // No literal default here: a method created inactive stays inactive.
          db::Col("is_active", &P::IsActive),
          db::CreatedAt("created_at", &P::CreatedAt),
          db::UpdatedAt("updated_at", &P::UpdatedAt),
      },
      BeforeCreate<P>,
  };
  return t;
}

}  // namespace pos::entities
