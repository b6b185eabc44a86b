/*
 * Copies a unit row into its HTTP answer by position, with DeletedAt included; the ingredient
 * mapper nests the result.
 */
#include "internal/mappers/unit_mapper.hpp"

namespace pos::mappers {

contract::UnitResponse UnitEntityToResponse(const entities::Unit& u) {
  return contract::UnitResponse{u.ID,       u.OrganizationID, u.OutletID,  u.Name,     u.Abbreviation,
                                u.IsActive, u.DeletedAt,      u.CreatedAt, u.UpdatedAt};
}

}  // namespace pos::mappers
