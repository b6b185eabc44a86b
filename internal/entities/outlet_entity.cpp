#include "internal/entities/outlet_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<Outlet>& Outlet::Table() {
  using O = Outlet;
  // Literal defaults are written as text whatever the field's type: "0.0000" stands for a double,
  // "true" for a bool.
  static const db::Table<O> t{
      "outlets",
      {
          db::Col("id", &O::ID, db::Expression()),
          db::Col("organization_id", &O::OrganizationID),
          db::Col("name", &O::Name),
          db::Col("address", &O::Address),
          db::Col("timezone", &O::Timezone),
          db::Col("currency", &O::Currency, db::Literal("USD")),
          db::Col("tax_rate", &O::TaxRate, db::Literal("0.0000")),
          db::Col("is_active", &O::IsActive, db::Literal("true")),
          db::CreatedAt("created_at", &O::CreatedAt),
          db::UpdatedAt("updated_at", &O::UpdatedAt),
      },
      BeforeCreate<O>,
  };
  return t;
}

}  // namespace pos::entities
