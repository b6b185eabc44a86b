/*
 * Carries a category from row to internal record and from there to the HTTP body, adding two fixed
 * values in the second step.
 */
#include "internal/mappers/category_mapper.hpp"

namespace pos::mappers {

models::CategoryResponse CategoryEntityToResponse(const entities::Category& c) {
  // Values are matched by position, so this list must follow the record's member order.
  return models::CategoryResponse{c.ID, c.OrganizationID, c.Name, c.Description, c.CreatedAt, c.UpdatedAt};
}

contract::CategoryResponse CategoryModelResponseToResponse(const models::CategoryResponse& c) {
  contract::CategoryResponse out;
  out.id = c.ID;
  out.organization_id = c.OrganizationID;
  out.name = c.Name;
  out.description = c.Description;
  out.business_type = "restaurant";
  out.metadata = contract::Json::object();
  out.created_at = c.CreatedAt;
  out.updated_at = c.UpdatedAt;
  return out;
}

}  // namespace pos::mappers
