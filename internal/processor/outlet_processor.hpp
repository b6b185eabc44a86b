/*
 * Declares the outlet processor as an interface, a final implementation over a single outlet
 * repository and a factory for it. Each operation names the organization it acts for, and the
 * implementation compares it with the outlet's own before it reads or changes a single outlet.
 */
#pragma once
// Reading and changing the caller's organization's outlets.
#include <memory>
#include <vector>

#include "internal/models/outlet_model.hpp"
#include "internal/repository/outlet_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// One page of outlets; total is the repository's count for the listing and can be larger than
// outlets.size().
struct OutletList {
  std::vector<models::OutletResponse> outlets;
  std::int64_t total = 0;
};

class OutletProcessor {
 public:
  virtual ~OutletProcessor() = default;
  virtual Result<models::OutletResponse> GetOutletByID(const Context& ctx, const UUID& organization_id,
                                                       const UUID& outlet_id) const = 0;
  virtual Result<OutletList> ListOutletsByOrganization(const Context& ctx, const UUID& organization_id,
                                                       std::int64_t page, std::int64_t limit) const = 0;
  // The organization is taken from req.organization_id. Members left unset keep their stored
  // values.
  virtual Result<models::OutletResponse> UpdateOutlet(const Context& ctx, const UUID& outlet_id,
                                                      const models::UpdateOutletRequest& req) const = 0;
};

class OutletProcessorImpl final : public OutletProcessor {
 public:
  // The repository must not be null, since the methods use it without a check.
  explicit OutletProcessorImpl(std::shared_ptr<const repository::OutletRepository> outlets)
      : outletRepo_(std::move(outlets)) {}

  Result<models::OutletResponse> GetOutletByID(const Context& ctx, const UUID& organization_id,
                                               const UUID& outlet_id) const override;
  Result<OutletList> ListOutletsByOrganization(const Context& ctx, const UUID& organization_id, std::int64_t page,
                                               std::int64_t limit) const override;
  Result<models::OutletResponse> UpdateOutlet(const Context& ctx, const UUID& outlet_id,
                                              const models::UpdateOutletRequest& req) const override;

 private:
  // Fetches an outlet and fails unless it belongs to the given organization; the read and the
  // update of a single outlet start here.
  Result<entities::Outlet> ownOutlet(const Context& ctx, const UUID& organization_id, const UUID& outlet_id) const;

  std::shared_ptr<const repository::OutletRepository> outletRepo_;
};

std::shared_ptr<OutletProcessorImpl> NewOutletProcessorImpl(
    std::shared_ptr<const repository::OutletRepository> outlets);

}  // namespace pos::processor
