/*
 * Puts an abstract interface in front of the unit processor, with an implementation that forwards
 * arguments and returns results as they are. Requests and answers use contract types on both
 * sides, so no mapping step is needed, and errors reach the caller inside the Result or Status
 * that the processor returned.
 */
#pragma once
// Unit calls pass through to the processor unchanged.
#include <memory>

#include "internal/processor/unit_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

// Failures are not turned into a response envelope here; the caller has to test the Result or
// Status before using it.
class UnitService {
 public:
  virtual ~UnitService() = default;
  virtual Result<contract::UnitResponse> CreateUnit(const Context& ctx, const contract::CreateUnitRequest& req) const = 0;
  virtual Result<contract::UnitResponse> GetUnitByID(const Context& ctx, const UUID& id) const = 0;
  // An absent outlet_id is handed on as absent, and page and limit are not clamped at this level,
  // so their bounds are up to the caller or the processor.
  virtual Result<contract::PaginatedResponse> ListUnits(const Context& ctx, const UUID& org_id,
                                                        const std::optional<UUID>& outlet_id, std::int64_t page,
                                                        std::int64_t limit, const std::string& search) const = 0;
  virtual Result<contract::UnitResponse> UpdateUnit(const Context& ctx, const UUID& id,
                                                    const contract::UpdateUnitRequest& req) const = 0;
  virtual Status DeleteUnit(const Context& ctx, const UUID& id) const = 0;
};

// Holds no state besides the processor pointer, so any rule about units belongs in the processor.
class UnitServiceImpl final : public UnitService {
 public:
  // Explicit, so a bare processor pointer does not silently convert into a service. It must not be
  // null, since each call dereferences it unchecked.
  explicit UnitServiceImpl(std::shared_ptr<const processor::UnitProcessor> processor)
      : unitProcessor_(std::move(processor)) {}

  Result<contract::UnitResponse> CreateUnit(const Context& ctx, const contract::CreateUnitRequest& req) const override {
    return unitProcessor_->CreateUnit(ctx, req);
  }
  Result<contract::UnitResponse> GetUnitByID(const Context& ctx, const UUID& id) const override {
    return unitProcessor_->GetUnitByID(ctx, id);
  }
  Result<contract::PaginatedResponse> ListUnits(const Context& ctx, const UUID& org_id,
                                                const std::optional<UUID>& outlet_id, std::int64_t page,
                                                std::int64_t limit, const std::string& search) const override {
    // page and limit share one type, so swapping them would still compile; keep the order as
    // declared.
    return unitProcessor_->ListUnits(ctx, org_id, outlet_id, page, limit, search);
  }
  Result<contract::UnitResponse> UpdateUnit(const Context& ctx, const UUID& id,
                                            const contract::UpdateUnitRequest& req) const override {
    return unitProcessor_->UpdateUnit(ctx, id, req);
  }
  Status DeleteUnit(const Context& ctx, const UUID& id) const override { return unitProcessor_->DeleteUnit(ctx, id); }

 private:
  std::shared_ptr<const processor::UnitProcessor> unitProcessor_;
};

// Defined in a header, so it needs inline: without it, including the header in several source
// files would break the one-definition rule at link time.
inline std::shared_ptr<UnitServiceImpl> NewUnitService(std::shared_ptr<const processor::UnitProcessor> processor) {
  return std::make_shared<UnitServiceImpl>(std::move(processor));
}

}  // namespace pos::service
