/*
 * Supplies the column mapping for ingredients, from which the shared templates build their
 * statements and read rows back by column name.
 */
#include "internal/entities/ingredient_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

// No before-create hook: the processor gives every new ingredient its id.
const db::Table<Ingredient>& Ingredient::Table() {
  using I = Ingredient;
  // An id still nil at insert is left to the database default, as the column is then omitted. A
  // zero cost or stock goes in as the literal 0.00.
  static const db::Table<I> t{
      "ingredients",
      {
          db::Col("id", &I::ID, db::Expression()),
          db::Col("organization_id", &I::OrganizationID),
          db::Col("outlet_id", &I::OutletID),
          db::Col("name", &I::Name),
          db::Col("unit_id", &I::UnitID),
          db::Col("cost", &I::Cost, db::Literal("0.00")),
          db::Col("stock", &I::Stock, db::Literal("0.00")),
          db::Col("is_semi_finished", &I::IsSemiFinished, db::Literal("false")),
          db::Col("is_active", &I::IsActive, db::Literal("true")),
          db::Col("metadata", &I::Metadata),
          db::CreatedAt("created_at", &I::CreatedAt),
          db::UpdatedAt("updated_at", &I::UpdatedAt),
      },
      nullptr,
  };
  return t;
}

}  // namespace pos::entities
