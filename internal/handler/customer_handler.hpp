/*
 * Declares the handler for the customer routes, including reading and setting the default
 * customer. Its const methods share a service and a validator and keep no request state in the
 * object, so one instance can answer many requests.
 */
#pragma once
// HTTP side of the customer routes; every operation stays within the caller's organization.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/customer_service.hpp"
#include "internal/validator/customer_validator.hpp"

namespace pos::handler {

class CustomerHandler {
 public:
  // Takes over both pointers by move. They must be non-null, since the methods use them unchecked.
  CustomerHandler(std::shared_ptr<const service::CustomerService> service,
                  std::shared_ptr<const validator::CustomerValidator> validator)
      : customerService_(std::move(service)), customerValidator_(std::move(validator)) {}

  void CreateCustomer(router::Context& c) const;
  void ListCustomers(router::Context& c) const;
  void GetCustomer(router::Context& c) const;
  void UpdateCustomer(router::Context& c) const;
  void DeleteCustomer(router::Context& c) const;
  void SetDefaultCustomer(router::Context& c) const;
  void GetDefaultCustomer(router::Context& c) const;

 private:
  std::shared_ptr<const service::CustomerService> customerService_;
  std::shared_ptr<const validator::CustomerValidator> customerValidator_;
};

// Returns a shared handler that co-owns the service and validator.
std::shared_ptr<CustomerHandler> NewCustomerHandler(std::shared_ptr<const service::CustomerService> service,
                                                    std::shared_ptr<const validator::CustomerValidator> validator);

}  // namespace pos::handler
