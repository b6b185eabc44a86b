/*
 * Converts organizations between row, internal record and HTTP body, and assembles the combined
 * sign-up answer. That answer reuses the organization converter here and the one from the user
 * mapper, but fills its outlet in place. Nothing is validated or looked up, so the sign-up record
 * must already hold all three created parts.
 */
#include "internal/mappers/organization_mapper.hpp"

#include "internal/mappers/user_mapper.hpp"

namespace pos::mappers {

models::OrganizationResponse OrganizationEntityToResponse(const entities::Organization& o) {
  // NullableText is chosen by the column's C++ type, so this line works whether the row holds
  // plain or optional text. Either way the record gets an optional, and empty plain text becomes
  // none.
  return models::OrganizationResponse{
      .id = o.ID,
      .name = o.Name,
      .email = NullableText(o.Email),
      .phone_number = NullableText(o.PhoneNumber),
      .plan_type = o.PlanType,
      .created_at = o.CreatedAt,
      .updated_at = o.UpdatedAt,
  };
}

contract::OrganizationResponse OrganizationModelResponseToResponse(const models::OrganizationResponse& o) {
  // Email and phone number are already optional in the record, so absence passes through without a
  // second conversion.
  return contract::OrganizationResponse{
      .id = o.id,
      .name = o.name,
      .email = o.email,
      .phone_number = o.phone_number,
      .plan_type = o.plan_type,
      .created_at = o.created_at,
      .updated_at = o.updated_at,
  };
}

models::CreateOrganizationRequest CreateOrganizationRequestToModel(const contract::CreateOrganizationRequest& r) {
  // The request mixes the data of three things to be created, the organization, its admin and its
  // first outlet, and the record keeps them flat under the same prefixes. admin_password is copied
  // as received; no hashing happens in this step.
  return models::CreateOrganizationRequest{
      .organization_name = r.organization_name,
      .organization_email = r.organization_email,
      .organization_phone_number = r.organization_phone_number,
      .plan_type = r.plan_type,
      .admin_name = r.admin_name,
      .admin_email = r.admin_email,
      .admin_password = r.admin_password,
      .outlet_name = r.outlet_name,
      .outlet_address = r.outlet_address,
      .outlet_timezone = r.outlet_timezone,
      .outlet_currency = r.outlet_currency,
  };
}

models::UpdateOrganizationRequest UpdateOrganizationRequestToModel(const contract::UpdateOrganizationRequest& r) {
  // Only these four members can be changed this way; the admin and outlet parts of sign-up have no
  // counterpart here.
  return models::UpdateOrganizationRequest{
      .name = r.name,
      .email = r.email,
      .phone_number = r.phone_number,
      .plan_type = r.plan_type,
  };
}

contract::CreateOrganizationResponse CreateOrganizationResponseToContract(
    const models::CreateOrganizationResponse& created) {
  // A reference, not a copy; it is valid because created outlives the call.
  const models::OutletResponse& o = created.default_outlet;
  // OutletModelResponseToResponse gives a different business_type, so it can't replace the outlet
  // block below without changing the answer. A missing address falls back to text here, as it does
  // there.
  return contract::CreateOrganizationResponse{
      .organization = OrganizationModelResponseToResponse(created.organization),
      .admin_user = UserModelResponseToResponse(created.admin_user),
      .default_outlet =
          contract::OutletResponse{
              .id = o.id,
              .organization_id = o.organization_id,
              .name = o.name,
              .address = o.address.value_or(""),
              .phone_number = std::nullopt,
              .business_type = "",
              .currency = o.currency,
              .tax_rate = o.tax_rate,
              .is_active = o.is_active,
              .created_at = o.created_at,
              .updated_at = o.updated_at,
          },
  };
}

}  // namespace pos::mappers
