/*
 * Copies customer data between three shapes: the row, the internal record and the HTTP body.
 * Answers go from row to record to contract, with a page converted customer by customer, while
 * requests go from contract to record. Each function builds a new value and keeps no state, so
 * calls need no particular order.
 */
#include "internal/mappers/customer_mapper.hpp"

namespace pos::mappers {

models::CustomerResponse CustomerEntityToResponse(const entities::Customer& c) {
  // Values are matched by position, so this list must follow the member order of
  // models::CustomerResponse. Swapping two neighbours of the same type would still compile and put
  // each value in the wrong member.
  return {c.ID,        c.OrganizationID, c.Name,     c.Email,     c.Phone,    c.Address,
          c.IsDefault, c.IsActive,       c.Metadata, c.CreatedAt, c.UpdatedAt};
}

contract::CustomerResponse CustomerModelToContract(const models::CustomerResponse& c) {
  return {c.id,         c.organization_id, c.name,     c.email,      c.phone,     c.address,
          c.is_default, c.is_active,       c.metadata, c.created_at, c.updated_at};
}

contract::PaginatedCustomerResponse PaginatedCustomerResponseToContract(const models::PaginatedCustomers& p) {
  contract::PaginatedCustomerResponse out;
  // One allocation is enough, because exactly one row is added per customer.
  out.rows.reserve(p.data.size());
  for (const auto& c : p.data) out.rows.push_back(CustomerModelToContract(c));
  out.total_count = p.pagination.total_count;
  out.page = p.pagination.page;
  out.limit = p.pagination.limit;
  out.total_pages = p.pagination.total_pages;
  return out;
}

models::CreateCustomerRequest CreateCustomerRequestToModel(const contract::CreateCustomerRequest& r) {
  return {r.name, r.email, r.phone, r.address};
}

models::UpdateCustomerRequest UpdateCustomerRequestToModel(const contract::UpdateCustomerRequest& r) {
  return {r.name, r.email, r.phone, r.address, r.is_active};
}

models::SetDefaultCustomerRequest SetDefaultCustomerRequestToModel(const contract::SetDefaultCustomerRequest& r) {
  return {r.customer_id};
}

models::ListCustomersRequest ListCustomersRequestToModel(const contract::ListCustomersRequest& r) {
  // The model takes plain values for the two sort fields, so an absent one gets the fallback here
  // and the model can't tell that it was missing. The other filters pass unchanged.
  return {r.page, r.limit, r.search, r.is_active, r.is_default, r.sort_by.value_or(""), r.sort_order.value_or("")};
}

}  // namespace pos::mappers
