/*
 * Declares an abstract interface for creating, reading, listing, changing and deleting units, and
 * the final class that implements it on top of a unit repository and an outlet repository. The
 * factory returns the concrete class behind a shared pointer, which converts to a pointer to the
 * interface. CheckOwnOutlet is a free function that receives its outlet repository as an argument,
 * so it can be called without a unit processor.
 */
#pragma once
// Units of the caller's organization. A given outlet must be one of the
// organization's outlets.
#include <memory>
#include <optional>
#include <string>

#include "internal/contract/response.hpp"
#include "internal/contract/unit_contract.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/unit_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

class UnitProcessor {
 public:
  virtual ~UnitProcessor() = default;
  virtual Result<contract::UnitResponse> CreateUnit(const Context& ctx, const contract::CreateUnitRequest& req) const = 0;
  virtual Result<contract::UnitResponse> GetUnitByID(const Context& ctx, const UUID& id) const = 0;
  // The organization is an argument here, whereas GetUnitByID and DeleteUnit receive only the
  // context and the id. An outlet_id without a value means no outlet was named, which is not the
  // same as a nil UUID.
  virtual Result<contract::PaginatedResponse> ListUnits(const Context& ctx, const UUID& org_id,
                                                        const std::optional<UUID>& outlet_id, std::int64_t page,
                                                        std::int64_t limit, const std::string& search) const = 0;
  virtual Result<contract::UnitResponse> UpdateUnit(const Context& ctx, const UUID& id,
                                                    const contract::UpdateUnitRequest& req) const = 0;
  virtual Status DeleteUnit(const Context& ctx, const UUID& id) const = 0;
};

class UnitProcessorImpl final : public UnitProcessor {
 public:
  // The pointers are taken by value and moved into the members, so a temporary is handed over
  // without touching the reference count.
  UnitProcessorImpl(std::shared_ptr<const repository::UnitRepository> units,
                    std::shared_ptr<const repository::OutletRepository> outlets)
      : unitRepo_(std::move(units)), outletRepo_(std::move(outlets)) {}

  Result<contract::UnitResponse> CreateUnit(const Context& ctx, const contract::CreateUnitRequest& req) const override;
  Result<contract::UnitResponse> GetUnitByID(const Context& ctx, const UUID& id) const override;
  Result<contract::PaginatedResponse> ListUnits(const Context& ctx, const UUID& org_id,
                                                const std::optional<UUID>& outlet_id, std::int64_t page,
                                                std::int64_t limit, const std::string& search) const override;
  Result<contract::UnitResponse> UpdateUnit(const Context& ctx, const UUID& id,
                                            const contract::UpdateUnitRequest& req) const override;
  Status DeleteUnit(const Context& ctx, const UUID& id) const override;

 private:
  // Shared ownership keeps the repositories alive as long as the processor. Through a pointer to
  // const only their const methods can be called.
  std::shared_ptr<const repository::UnitRepository> unitRepo_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
};

std::shared_ptr<UnitProcessorImpl> NewUnitProcessorImpl(std::shared_ptr<const repository::UnitRepository> units,
                                                        std::shared_ptr<const repository::OutletRepository> outlets);

// An outlet named by a catalog row must be one of the organization's; another
// organization's outlet answers as a missing one ("outlet not found: record not found").
Status CheckOwnOutlet(const repository::OutletRepository& outlets, const Context& ctx, const UUID& org_id,
                      const std::optional<UUID>& outlet_id);

}  // namespace pos::processor
