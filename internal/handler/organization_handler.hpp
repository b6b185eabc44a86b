/*
 * Declares the handler that connects the organization routes to their service and validator. A
 * route method takes the request context and writes its answer into it, so success and failure
 * both leave through the context and never as a return value.
 */
#pragma once
// HTTP side of the public sign-up and the superadmin's organization routes.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/organization_service.hpp"
#include "internal/validator/organization_validator.hpp"

namespace pos::handler {

class OrganizationHandler {
 public:
  OrganizationHandler(std::shared_ptr<const service::OrganizationService> service,
                      std::shared_ptr<const validator::OrganizationValidator> validator)
      : organizationService_(std::move(service)), organizationValidator_(std::move(validator)) {}

  void CreateOrganization(router::Context& c) const;
  void ListOrganizations(router::Context& c) const;
  void GetOrganization(router::Context& c) const;
  void UpdateOrganization(router::Context& c) const;
  void DeleteOrganization(router::Context& c) const;

 private:
  // Set once by the constructor and used without a null check, so both must point to live objects.
  // Sharing them keeps them alive as long as the handler.
  std::shared_ptr<const service::OrganizationService> organizationService_;
  std::shared_ptr<const validator::OrganizationValidator> organizationValidator_;
};

std::shared_ptr<OrganizationHandler> NewOrganizationHandler(
    std::shared_ptr<const service::OrganizationService> service,
    std::shared_ptr<const validator::OrganizationValidator> validator);

}  // namespace pos::handler
