/*
 * Declares an abstract set of customer operations and the final class that carries them out
 * through a customer repository. The context and the organization id arrive with each call, so one
 * processor can serve many organizations and holds no state besides the repository pointer.
 * Outcomes travel back as Result or Status values, so a caller has to test for an error before
 * using the customer inside.
 */
#pragma once
// Business rules of an organization's customers: e-mail addresses unique within
// the organization, one default customer, every operation inside the caller's
// organization.
#include <memory>

#include "internal/models/customer_model.hpp"
#include "internal/repository/customer_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// Callers can depend on this type alone and be handed another implementation. Each operation is
// pure virtual, so a new one must also be overridden in the class below, which otherwise turns
// abstract and can't be constructed.
class CustomerProcessor {
 public:
  virtual ~CustomerProcessor() = default;
  virtual Result<models::CustomerResponse> CreateCustomer(const Context& ctx, const models::CreateCustomerRequest& req,
                                                          const UUID& organization_id) const = 0;
  virtual Result<models::CustomerResponse> GetCustomer(const Context& ctx, const UUID& id,
                                                       const UUID& organization_id) const = 0;
  virtual Result<models::PaginatedCustomers> ListCustomers(const Context& ctx, const models::ListCustomersRequest& req,
                                                           const UUID& organization_id) const = 0;
  virtual Result<models::CustomerResponse> UpdateCustomer(const Context& ctx, const UUID& id,
                                                          const models::UpdateCustomerRequest& req,
                                                          const UUID& organization_id) const = 0;
  virtual Status DeleteCustomer(const Context& ctx, const UUID& id, const UUID& organization_id) const = 0;
  virtual Result<models::CustomerResponse> SetDefaultCustomer(const Context& ctx,
                                                              const models::SetDefaultCustomerRequest& req,
                                                              const UUID& organization_id) const = 0;
  // Takes no customer id: the organization alone picks the row, which is unambiguous while it has
  // at most one default.
  virtual Result<models::CustomerResponse> GetDefaultCustomer(const Context& ctx,
                                                              const UUID& organization_id) const = 0;
  virtual Result<models::CustomerResponse> EnsureDefaultCustomer(const Context& ctx,
                                                                 const UUID& organization_id) const = 0;
};

class CustomerProcessorImpl final : public CustomerProcessor {
 public:
  // Takes the pointer by value and moves it, so a caller giving up its copy pays for no extra
  // reference count. explicit keeps a bare repository pointer from turning into a processor
  // unnoticed.
  explicit CustomerProcessorImpl(std::shared_ptr<const repository::CustomerRepository> repo)
      : customerRepo_(std::move(repo)) {}

  Result<models::CustomerResponse> CreateCustomer(const Context& ctx, const models::CreateCustomerRequest& req,
                                                  const UUID& organization_id) const override;
  Result<models::CustomerResponse> GetCustomer(const Context& ctx, const UUID& id,
                                               const UUID& organization_id) const override;
  Result<models::PaginatedCustomers> ListCustomers(const Context& ctx, const models::ListCustomersRequest& req,
                                                   const UUID& organization_id) const override;
  Result<models::CustomerResponse> UpdateCustomer(const Context& ctx, const UUID& id,
                                                  const models::UpdateCustomerRequest& req,
                                                  const UUID& organization_id) const override;
  Status DeleteCustomer(const Context& ctx, const UUID& id, const UUID& organization_id) const override;
  Result<models::CustomerResponse> SetDefaultCustomer(const Context& ctx, const models::SetDefaultCustomerRequest& req,
                                                      const UUID& organization_id) const override;
  Result<models::CustomerResponse> GetDefaultCustomer(const Context& ctx, const UUID& organization_id) const override;
  Result<models::CustomerResponse> EnsureDefaultCustomer(const Context& ctx,
                                                         const UUID& organization_id) const override;

 private:
  // Yields the stored entity, not a response model, and so stays private: the public methods hand
  // out models types.
  Result<entities::Customer> ownCustomer(const Context& ctx, const UUID& id, const UUID& organization_id) const;

  // Pointer to const, so the methods here can call just the repository's const operations. Shared
  // ownership keeps the repository alive as long as this processor.
  std::shared_ptr<const repository::CustomerRepository> customerRepo_;
};

// Returns the concrete type, which converts to a shared_ptr of the interface where one is wanted.
std::shared_ptr<CustomerProcessorImpl> NewCustomerProcessorImpl(
    std::shared_ptr<const repository::CustomerRepository> repo);

}  // namespace pos::processor
