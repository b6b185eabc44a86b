/*
 * Turns an ingredient row straight into its HTTP answer, with no internal record between, and
 * nests the unit's answer when the unit was loaded.
 */
#include "internal/mappers/ingredient_mapper.hpp"

#include "internal/mappers/unit_mapper.hpp"

namespace pos::mappers {

contract::IngredientResponse IngredientEntityToResponse(const entities::Ingredient& i) {
  contract::IngredientResponse out;
  out.id = i.ID;
  out.organization_id = i.OrganizationID;
  out.outlet_id = i.OutletID;
  out.name = i.Name;
  out.unit_id = i.UnitID;
  out.cost = i.Cost;
  out.stock = i.Stock;
  out.is_semi_finished = i.IsSemiFinished;
  out.is_active = i.IsActive;
  out.metadata = i.Metadata;
  out.created_at = i.CreatedAt;
  out.updated_at = i.UpdatedAt;
  // The unit is read through only when present; otherwise out.unit keeps its initial state, while
  // unit_id is still filled.
  if (i.Unit) out.unit = UnitEntityToResponse(*i.Unit);
  return out;
}

}  // namespace pos::mappers
