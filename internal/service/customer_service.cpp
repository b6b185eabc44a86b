/*
 * Turns customer requests into model records, hands them to the processor and turns its results
 * back into contract bodies. Operations that answer with a single customer end in ToContract,
 * which either maps the record or forwards the error. Listing repeats the same two steps for its
 * page type, and deletion returns the processor's status directly. The organization id comes in as
 * its own argument and is passed beside the mapped request.
 */
#include "internal/service/customer_service.hpp"

#include "internal/mappers/customer_mapper.hpp"

namespace pos::service {
namespace {

// The error branch must come first, because dereferencing the result is valid only when it holds a
// value. The error is forwarded without added context, so callers see what the processor reported.
Result<contract::CustomerResponse> ToContract(const Result<models::CustomerResponse>& c) {
  if (!c) return Fail(c.error());
  return mappers::CustomerModelToContract(*c);
}

}  // namespace

// Ownership of the processor pointer moves through to the constructor, so the reference count is
// not raised on the way.
std::shared_ptr<CustomerServiceImpl> NewCustomerService(std::shared_ptr<const processor::CustomerProcessor> processor) {
  return std::make_shared<CustomerServiceImpl>(std::move(processor));
}

Result<contract::CustomerResponse> CustomerServiceImpl::CreateCustomer(const Context& ctx,
                                                                       const contract::CreateCustomerRequest& req,
                                                                       const UUID& organization_id) const {
  // The request is mapped to a model before the call, so the processor does not depend on the
  // contract type here.
  return ToContract(
      customerProcessor_->CreateCustomer(ctx, mappers::CreateCustomerRequestToModel(req), organization_id));
}

Result<contract::CustomerResponse> CustomerServiceImpl::GetCustomer(const Context& ctx, const UUID& id,
                                                                    const UUID& organization_id) const {
  return ToContract(customerProcessor_->GetCustomer(ctx, id, organization_id));
}

Result<contract::PaginatedCustomerResponse> CustomerServiceImpl::ListCustomers(const Context& ctx,
                                                                               const contract::ListCustomersRequest& req,
                                                                               const UUID& organization_id) const {
  // A page is a different type from a single customer, so ToContract cannot be used and the check
  // is written out below.
  auto page = customerProcessor_->ListCustomers(ctx, mappers::ListCustomersRequestToModel(req), organization_id);
  if (!page) return Fail(page.error());
  return mappers::PaginatedCustomerResponseToContract(*page);
}

Result<contract::CustomerResponse> CustomerServiceImpl::UpdateCustomer(const Context& ctx, const UUID& id,
                                                                       const contract::UpdateCustomerRequest& req,
                                                                       const UUID& organization_id) const {
  // The id names the customer to change and travels apart from the mapped body.
  return ToContract(
      customerProcessor_->UpdateCustomer(ctx, id, mappers::UpdateCustomerRequestToModel(req), organization_id));
}

Status CustomerServiceImpl::DeleteCustomer(const Context& ctx, const UUID& id, const UUID& organization_id) const {
  // There is no record to map after a deletion, so the status goes back as it came, success or
  // failure.
  return customerProcessor_->DeleteCustomer(ctx, id, organization_id);
}

Result<contract::CustomerResponse> CustomerServiceImpl::SetDefaultCustomer(const Context& ctx,
                                                                           const contract::SetDefaultCustomerRequest& req,
                                                                           const UUID& organization_id) const {
  return ToContract(
      customerProcessor_->SetDefaultCustomer(ctx, mappers::SetDefaultCustomerRequestToModel(req), organization_id));
}

Result<contract::CustomerResponse> CustomerServiceImpl::GetDefaultCustomer(const Context& ctx,
                                                                           const UUID& organization_id) const {
  // No request body exists here; the organization id is the only key for the lookup.
  return ToContract(customerProcessor_->GetDefaultCustomer(ctx, organization_id));
}

Result<contract::CustomerResponse> CustomerServiceImpl::EnsureDefaultCustomer(const Context& ctx,
                                                                              const UUID& organization_id) const {
  return ToContract(customerProcessor_->EnsureDefaultCustomer(ctx, organization_id));
}

}  // namespace pos::service
