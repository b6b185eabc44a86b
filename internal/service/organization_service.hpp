/*
 * Declares the organization operations as an interface and a final implementation over a shared
 * organization processor. Failures are not thrown or returned as a separate type but come inside
 * the contract::Response, so callers must inspect the response to tell success from error. The
 * implementation keeps nothing between calls except the processor pointer.
 */
#pragma once
// Organization requests to internal records and back; every answer is the envelope.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/organization_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/processor/organization_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class OrganizationService {
 public:
  // Lets an implementation be destroyed correctly through a pointer to the interface.
  virtual ~OrganizationService() = default;
  // The only operation that takes the ContextInfo beside the context; an implementation must
  // accept it even if it does not need it.
  virtual contract::Response CreateOrganization(const Context& ctx, const appcontext::ContextInfo& info,
                                                const contract::CreateOrganizationRequest& req) const = 0;
  virtual contract::Response DeleteOrganization(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response GetOrganizationByID(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response ListOrganizations(const Context& ctx,
                                               const contract::ListOrganizationsRequest& req) const = 0;
  virtual contract::Response UpdateOrganization(const Context& ctx, const UUID& id,
                                                const contract::UpdateOrganizationRequest& req) const = 0;
};

class OrganizationServiceImpl final : public OrganizationService {
 public:
  explicit OrganizationServiceImpl(std::shared_ptr<const processor::OrganizationProcessor> processor)
      : organizationProcessor_(std::move(processor)) {}

  contract::Response CreateOrganization(const Context& ctx, const appcontext::ContextInfo& info,
                                        const contract::CreateOrganizationRequest& req) const override;
  contract::Response DeleteOrganization(const Context& ctx, const UUID& id) const override;
  contract::Response GetOrganizationByID(const Context& ctx, const UUID& id) const override;
  contract::Response ListOrganizations(const Context& ctx,
                                       const contract::ListOrganizationsRequest& req) const override;
  contract::Response UpdateOrganization(const Context& ctx, const UUID& id,
                                        const contract::UpdateOrganizationRequest& req) const override;

 private:
  // Set once by the constructor without a null check, and used by each operation, so a valid
  // processor must be supplied. Sharing it keeps it alive while the service exists.
  std::shared_ptr<const processor::OrganizationProcessor> organizationProcessor_;
};

// Moves the given pointer into the new service; a caller that wants to keep using the processor
// should pass a copy.
std::shared_ptr<OrganizationServiceImpl> NewOrganizationService(
    std::shared_ptr<const processor::OrganizationProcessor> processor);

}  // namespace pos::service
