/*
 * Converts payment methods from row to record to HTTP body, and create, update and list requests
 * from HTTP body to record. Apart from the list answer, each conversion is one positional list, so
 * its order has to match the members of the target type.
 */
#include "internal/mappers/payment_method_mapper.hpp"

namespace pos::mappers {

models::PaymentMethodResponse PaymentMethodEntityToResponse(const entities::PaymentMethod& m) {
  return {m.ID, m.OrganizationID, m.Name, m.Type, m.Processor, m.Configuration, m.IsActive, m.CreatedAt, m.UpdatedAt};
}

contract::PaymentMethodResponse PaymentMethodModelToContract(const models::PaymentMethodResponse& m) {
  return {m.id, m.organization_id, m.name, m.type, m.processor, m.configuration, m.is_active, m.created_at,
          m.updated_at};
}

contract::ListPaymentMethodsResponse ListPaymentMethodsModelToContract(const models::ListPaymentMethodsResponse& l) {
  contract::ListPaymentMethodsResponse out;
  out.rows.reserve(l.payment_methods.size());
  // Each method goes through the single converter, so lists and single answers show the same
  // members.
  for (const auto& m : l.payment_methods) out.rows.push_back(PaymentMethodModelToContract(m));
  out.total_count = l.total_count;
  out.page = l.page;
  out.limit = l.limit;
  out.total_pages = l.total_pages;
  return out;
}

models::CreatePaymentMethodRequest CreatePaymentMethodRequestToModel(const contract::CreatePaymentMethodRequest& r) {
  // The outlet id exists only on this request; the answers above carry just the organization.
  return {r.organization_id, r.outlet_id, r.name, r.type, r.processor, r.configuration, r.is_active};
}

models::UpdatePaymentMethodRequest UpdatePaymentMethodRequestToModel(const contract::UpdatePaymentMethodRequest& r) {
  // Neither organization nor outlet is passed on, so the caller must identify the method and its
  // owner by other means.
  return {r.name, r.type, r.processor, r.configuration, r.is_active};
}

models::ListPaymentMethodsRequest ListPaymentMethodsRequestToModel(const contract::ListPaymentMethodsRequest& r) {
  // Here the page and limit come last, whereas the customer list request starts with them.
  return {r.organization_id, r.type, r.is_active, r.search, r.page, r.limit};
}

}  // namespace pos::mappers
