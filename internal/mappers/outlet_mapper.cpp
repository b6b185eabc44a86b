/*
 * Moves outlet data from row to internal record to HTTP body, and update requests from HTTP body
 * to record. The record holds the time zone, but the HTTP body built here does not set it.
 */
#include "internal/mappers/outlet_mapper.hpp"

namespace pos::mappers {

models::OutletResponse OutletEntityToResponse(const entities::Outlet& o) {
  return models::OutletResponse{
      .id = o.ID,
      .organization_id = o.OrganizationID,
      .name = o.Name,
      .address = o.Address,
      .timezone = o.Timezone,
      .currency = o.Currency,
      .tax_rate = o.TaxRate,
      .is_active = o.IsActive,
      .created_at = o.CreatedAt,
      .updated_at = o.UpdatedAt,
  };
}

contract::OutletResponse OutletModelResponseToResponse(const models::OutletResponse& o) {
  // The address is optional in the record but plain text in the body, so an absent one must be
  // replaced. phone_number and business_type are constants that don't depend on the record.
  return contract::OutletResponse{
      .id = o.id,
      .organization_id = o.organization_id,
      .name = o.name,
      .address = o.address.value_or(""),
      .phone_number = std::nullopt,
      .business_type = "restaurant",
      .currency = o.currency,
      .tax_rate = o.tax_rate,
      .is_active = o.is_active,
      .created_at = o.created_at,
      .updated_at = o.updated_at,
  };
}

models::UpdateOutletRequest UpdateOutletRequestToModel(const contract::UpdateOutletRequest& r) {
  // Designated initializers must follow the declaration order of the members, so a new member goes
  // in at its declared place. The organization id travels with the changes.
  return models::UpdateOutletRequest{
      .organization_id = r.organization_id,
      .name = r.name,
      .address = r.address,
      .phone_number = r.phone_number,
      .tax_rate = r.tax_rate,
      .is_active = r.is_active,
  };
}

}  // namespace pos::mappers
