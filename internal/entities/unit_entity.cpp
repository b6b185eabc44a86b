/*
 * Maps a unit of measure to the columns of "units", with deleted_at stored like the other fields.
 */
#include "internal/entities/unit_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

// No before-create hook: the processor gives every new unit its id.
const db::Table<Unit>& Unit::Table() {
  using U = Unit;
  // The trailing nullptr stands where the user and dining table mappings pass BeforeCreate, so
  // nothing is filled in through that slot.
  static const db::Table<U> t{
      "units",
      {
          db::Col("id", &U::ID, db::Expression()),
          db::Col("organization_id", &U::OrganizationID),
          db::Col("outlet_id", &U::OutletID),
          db::Col("name", &U::Name),
          db::Col("abbreviation", &U::Abbreviation),
          db::Col("is_active", &U::IsActive, db::Literal("true")),
          db::Col("deleted_at", &U::DeletedAt),
          db::CreatedAt("created_at", &U::CreatedAt),
          db::UpdatedAt("updated_at", &U::UpdatedAt),
      },
      nullptr,
  };
  return t;
}

}  // namespace pos::entities
