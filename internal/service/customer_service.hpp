/*
 * Declares the customer operations as an interface and a final implementation backed by one shared
 * processor. Operations that produce data return a Result, which holds either a contract body or
 * an error, while deletion returns a bare Status. Every operation takes the organization id as a
 * separate argument, so the caller has to supply it even when a request body is present. Callers
 * obtain the implementation through the factory at the end.
 */
#pragma once
// Customer bodies to internal records and back; the processor's texts pass unchanged.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/customer_contract.hpp"
#include "internal/processor/customer_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

// Callers that depend on this type rather than on the implementation can be given another one,
// since every operation is pure virtual.
class CustomerService {
 public:
  // Needed because implementations may be destroyed through a pointer to this base.
  virtual ~CustomerService() = default;
  // The returned body is readable only when the Result holds a value; test it before
  // dereferencing.
  virtual Result<contract::CustomerResponse> CreateCustomer(const Context& ctx, const contract::CreateCustomerRequest& req,
                                                            const UUID& organization_id) const = 0;
  virtual Result<contract::CustomerResponse> GetCustomer(const Context& ctx, const UUID& id,
                                                         const UUID& organization_id) const = 0;
  // Answers with a page type of its own rather than a vector of customers, so paging data can
  // travel with the rows.
  virtual Result<contract::PaginatedCustomerResponse> ListCustomers(const Context& ctx,
                                                                    const contract::ListCustomersRequest& req,
                                                                    const UUID& organization_id) const = 0;
  virtual Result<contract::CustomerResponse> UpdateCustomer(const Context& ctx, const UUID& id,
                                                            const contract::UpdateCustomerRequest& req,
                                                            const UUID& organization_id) const = 0;
  // Carries success or an error only; the deleted customer is not returned.
  virtual Status DeleteCustomer(const Context& ctx, const UUID& id, const UUID& organization_id) const = 0;
  virtual Result<contract::CustomerResponse> SetDefaultCustomer(const Context& ctx,
                                                                const contract::SetDefaultCustomerRequest& req,
                                                                const UUID& organization_id) const = 0;
  // Takes no customer id, because the organization alone determines which customer is asked for.
  virtual Result<contract::CustomerResponse> GetDefaultCustomer(const Context& ctx,
                                                                const UUID& organization_id) const = 0;
  // Has the same parameters and result type as GetDefaultCustomer but reaches a separate processor
  // operation, so the two are not interchangeable.
  virtual Result<contract::CustomerResponse> EnsureDefaultCustomer(const Context& ctx,
                                                                   const UUID& organization_id) const = 0;
};

class CustomerServiceImpl final : public CustomerService {
 public:
  // Explicit, so a processor pointer never turns into a service by implicit conversion. The
  // pointer is taken by value and moved into the member.
  explicit CustomerServiceImpl(std::shared_ptr<const processor::CustomerProcessor> processor)
      : customerProcessor_(std::move(processor)) {}

  Result<contract::CustomerResponse> CreateCustomer(const Context& ctx, const contract::CreateCustomerRequest& req,
                                                    const UUID& organization_id) const override;
  Result<contract::CustomerResponse> GetCustomer(const Context& ctx, const UUID& id,
                                                 const UUID& organization_id) const override;
  Result<contract::PaginatedCustomerResponse> ListCustomers(const Context& ctx,
                                                            const contract::ListCustomersRequest& req,
                                                            const UUID& organization_id) const override;
  Result<contract::CustomerResponse> UpdateCustomer(const Context& ctx, const UUID& id,
                                                    const contract::UpdateCustomerRequest& req,
                                                    const UUID& organization_id) const override;
  Status DeleteCustomer(const Context& ctx, const UUID& id, const UUID& organization_id) const override;
  Result<contract::CustomerResponse> SetDefaultCustomer(const Context& ctx,
                                                        const contract::SetDefaultCustomerRequest& req,
                                                        const UUID& organization_id) const override;
  Result<contract::CustomerResponse> GetDefaultCustomer(const Context& ctx, const UUID& organization_id) const override;
  Result<contract::CustomerResponse> EnsureDefaultCustomer(const Context& ctx,
                                                           const UUID& organization_id) const override;

 private:
  // The methods call through this pointer without testing it, so it must be non-null when the
  // service is built.
  std::shared_ptr<const processor::CustomerProcessor> customerProcessor_;
};

// Returns the concrete type; it converts to a shared pointer to CustomerService where the
// interface is wanted.
std::shared_ptr<CustomerServiceImpl> NewCustomerService(std::shared_ptr<const processor::CustomerProcessor> processor);

}  // namespace pos::service
