/*
 * Declares the handler that stands between the inventory routes and the service and validator it
 * holds. Each route method reads the request from the context and writes its answer there; it
 * returns nothing, so a failure shows only in the answer.
 */
#pragma once
// HTTP side of the inventory routes; every operation stays within the caller's organization.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/inventory_service.hpp"
#include "internal/validator/inventory_validator.hpp"

namespace pos::handler {

class InventoryHandler {
 public:
  InventoryHandler(std::shared_ptr<const service::InventoryService> service,
                   std::shared_ptr<const validator::InventoryValidator> validator)
      : inventoryService_(std::move(service)), inventoryValidator_(std::move(validator)) {}

  void CreateInventory(router::Context& c) const;
  void ListInventory(router::Context& c) const;
  void GetInventory(router::Context& c) const;
  void UpdateInventory(router::Context& c) const;
  void DeleteInventory(router::Context& c) const;
  void AdjustInventory(router::Context& c) const;
  void GetLowStockItems(router::Context& c) const;
  void GetZeroStockItems(router::Context& c) const;

 private:
  // Both pointers are used without a null check, so the constructor must be given live objects.
  // They are shared, which keeps the service and validator alive as long as the handler.
  std::shared_ptr<const service::InventoryService> inventoryService_;
  std::shared_ptr<const validator::InventoryValidator> inventoryValidator_;
};

std::shared_ptr<InventoryHandler> NewInventoryHandler(std::shared_ptr<const service::InventoryService> service,
                                                      std::shared_ptr<const validator::InventoryValidator> validator);

}  // namespace pos::handler
