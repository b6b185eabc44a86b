/*
 * Declares the inventory operations as an abstract class and one final implementation that holds a
 * shared inventory processor. Callers pass a context together with ids or contract requests and
 * get a contract::Response back by value, so a failure has to be read from that response and not
 * from a separate error type. The methods are const and use no state of the service but the
 * processor set at construction.
 */
#pragma once
// Inventory requests to internal records and back; every answer is the envelope.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/inventory_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/processor/inventory_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class InventoryService {
 public:
  // Needed so that deleting an implementation through a pointer to this interface runs the derived
  // destructor.
  virtual ~InventoryService() = default;
  virtual contract::Response CreateInventory(const Context& ctx, const contract::CreateInventoryRequest& req) const = 0;
  virtual contract::Response GetInventoryByID(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response UpdateInventory(const Context& ctx, const UUID& id,
                                             const contract::UpdateInventoryRequest& req) const = 0;
  virtual contract::Response DeleteInventory(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response ListInventory(const Context& ctx, const contract::ListInventoryRequest& req) const = 0;
  virtual contract::Response AdjustInventory(const Context& ctx, const contract::AdjustInventoryRequest& req) const = 0;
  // The two stock queries take a bare outlet id instead of a list request, so the caller can pass
  // no page or limit.
  virtual contract::Response GetLowStockItems(const Context& ctx, const UUID& outlet_id) const = 0;
  virtual contract::Response GetZeroStockItems(const Context& ctx, const UUID& outlet_id) const = 0;
};

class InventoryServiceImpl final : public InventoryService {
 public:
  explicit InventoryServiceImpl(std::shared_ptr<const processor::InventoryProcessor> processor)
      : inventoryProcessor_(std::move(processor)) {}

  contract::Response CreateInventory(const Context& ctx, const contract::CreateInventoryRequest& req) const override;
  contract::Response GetInventoryByID(const Context& ctx, const UUID& id) const override;
  contract::Response UpdateInventory(const Context& ctx, const UUID& id,
                                     const contract::UpdateInventoryRequest& req) const override;
  contract::Response DeleteInventory(const Context& ctx, const UUID& id) const override;
  contract::Response ListInventory(const Context& ctx, const contract::ListInventoryRequest& req) const override;
  contract::Response AdjustInventory(const Context& ctx, const contract::AdjustInventoryRequest& req) const override;
  contract::Response GetLowStockItems(const Context& ctx, const UUID& outlet_id) const override;
  contract::Response GetZeroStockItems(const Context& ctx, const UUID& outlet_id) const override;

 private:
  // Shared ownership keeps the processor alive for as long as this service exists, and the pointer
  // to const limits the service to its const methods. The constructor stores the pointer as given,
  // without a null check.
  std::shared_ptr<const processor::InventoryProcessor> inventoryProcessor_;
};

// Returns the concrete type; it converts to a shared_ptr of InventoryService where a caller wants
// only the interface.
std::shared_ptr<InventoryServiceImpl> NewInventoryService(
    std::shared_ptr<const processor::InventoryProcessor> processor);

}  // namespace pos::service
