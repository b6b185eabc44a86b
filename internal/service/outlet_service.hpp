/*
 * Splits outlet operations into an abstract interface and a final implementation over a shared
 * processor, so that callers can depend on the interface alone. Calls take contract types or ids
 * and give back a finished Response, errors included, so there is no Result left to check.
 */
#pragma once
// Outlet requests to internal records and back; every answer is the envelope.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/outlet_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/processor/outlet_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class OutletService {
 public:
  virtual ~OutletService() = default;
  // Both ids are UUIDs, so swapping them still compiles; the organization comes first here.
  virtual contract::Response GetOutletByID(const Context& ctx, const UUID& organization_id,
                                           const UUID& outlet_id) const = 0;
  virtual contract::Response ListOutlets(const Context& ctx, const contract::ListOutletsRequest& req) const = 0;
  virtual contract::Response UpdateOutlet(const Context& ctx, const UUID& outlet_id,
                                          const contract::UpdateOutletRequest& req) const = 0;
};

class OutletServiceImpl final : public OutletService {
 public:
  explicit OutletServiceImpl(std::shared_ptr<const processor::OutletProcessor> processor)
      : outletProcessor_(std::move(processor)) {}

  contract::Response GetOutletByID(const Context& ctx, const UUID& organization_id,
                                   const UUID& outlet_id) const override;
  contract::Response ListOutlets(const Context& ctx, const contract::ListOutletsRequest& req) const override;
  contract::Response UpdateOutlet(const Context& ctx, const UUID& outlet_id,
                                  const contract::UpdateOutletRequest& req) const override;

 private:
  // The methods dereference this without a check, so it must not be null, and through it they can
  // call const methods only.
  std::shared_ptr<const processor::OutletProcessor> outletProcessor_;
};

std::shared_ptr<OutletServiceImpl> NewOutletService(std::shared_ptr<const processor::OutletProcessor> processor);

}  // namespace pos::service
