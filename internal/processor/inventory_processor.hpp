/*
 * Declares the stock operations as an abstract interface plus one concrete class that works
 * through shared inventory, product and outlet repositories. Callers can depend on the interface,
 * while the factory at the end builds the concrete object. Operations take the request context
 * first and report failure in the returned Result or Status. The private helpers receive the
 * context and ids but no organization id, so the caller's organization has to come from the
 * context. The object holds nothing but its repositories and the operations are const, so calls
 * share no mutable state of its own.
 */
#pragma once
// Stock rules of the inventory routes: rows belong to the organization of
// their outlet, and another organization's rows, products and outlets are
// answered exactly like missing ones. Adjustments change the quantity only;
// no movement is recorded here.
#include <memory>
#include <vector>

#include "internal/models/inventory_model.hpp"
#include "internal/repository/inventory_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/product_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

class InventoryProcessor {
 public:
  // Virtual so that destroying an implementation through a pointer to this interface runs the
  // right destructor.
  virtual ~InventoryProcessor() = default;
  virtual Result<models::InventoryResponse> Create(const Context& ctx,
                                                   const models::CreateInventoryRequest& req) const = 0;
  virtual Result<models::InventoryResponse> Update(const Context& ctx, const UUID& id,
                                                   const models::UpdateInventoryRequest& req) const = 0;
  // Returns a bare Status: a caller that wants to show the deleted row must fetch it with GetByID
  // first.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  virtual Result<models::InventoryResponse> GetByID(const Context& ctx, const UUID& id) const = 0;
  // page and limit travel beside the filter as 64-bit values, and the answer is a list model
  // instead of the plain vector that the per-outlet and per-product queries return.
  virtual Result<models::InventoryList> List(const Context& ctx, const repository::InventoryFilter& filter,
                                             std::int64_t page, std::int64_t limit) const = 0;
  virtual Result<models::InventoryResponse> AdjustQuantity(const Context& ctx,
                                                           const models::AdjustInventoryRequest& req) const = 0;
  // The vector sits inside a Result, so an empty list of rows and a failed lookup stay two
  // different answers. Test the Result before reading the vector.
  virtual Result<std::vector<models::InventoryResponse>> GetLowStock(const Context& ctx,
                                                                     const UUID& outlet_id) const = 0;
  virtual Result<std::vector<models::InventoryResponse>> GetZeroStock(const Context& ctx,
                                                                      const UUID& outlet_id) const = 0;
  virtual Result<models::InventoryResponse> GetByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                                  const UUID& outlet_id) const = 0;
  virtual Result<std::vector<models::InventoryResponse>> GetByOutlet(const Context& ctx,
                                                                     const UUID& outlet_id) const = 0;
  virtual Result<std::vector<models::InventoryResponse>> GetByProduct(const Context& ctx,
                                                                      const UUID& product_id) const = 0;
  // Addresses the row by its product and outlet pair, whereas Update and UpdateReorderLevel need
  // the row's own id.
  virtual Result<models::InventoryResponse> SetQuantity(const Context& ctx, const UUID& product_id,
                                                        const UUID& outlet_id, int quantity) const = 0;
  virtual Status UpdateReorderLevel(const Context& ctx, const UUID& id, int reorder_level) const = 0;
};

// Marked final, so behaviour is varied by writing another implementation of the interface and not
// by deriving from this one. The override on the methods makes the compiler reject a signature
// that drifts from the base class.
class InventoryProcessorImpl final : public InventoryProcessor {
 public:
  // Pointers come in by value and are moved into the members, which lets a caller that passes
  // temporaries avoid extra reference counting.
  InventoryProcessorImpl(std::shared_ptr<const repository::InventoryRepository> inventory,
                         std::shared_ptr<const repository::ProductRepository> products,
                         std::shared_ptr<const repository::OutletRepository> outlets)
      : inventoryRepo_(std::move(inventory)), productRepo_(std::move(products)), outletRepo_(std::move(outlets)) {}

  Result<models::InventoryResponse> Create(const Context& ctx,
                                           const models::CreateInventoryRequest& req) const override;
  Result<models::InventoryResponse> Update(const Context& ctx, const UUID& id,
                                           const models::UpdateInventoryRequest& req) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<models::InventoryResponse> GetByID(const Context& ctx, const UUID& id) const override;
  Result<models::InventoryList> List(const Context& ctx, const repository::InventoryFilter& filter, std::int64_t page,
                                     std::int64_t limit) const override;
  Result<models::InventoryResponse> AdjustQuantity(const Context& ctx,
                                                   const models::AdjustInventoryRequest& req) const override;
  Result<std::vector<models::InventoryResponse>> GetLowStock(const Context& ctx, const UUID& outlet_id) const override;
  Result<std::vector<models::InventoryResponse>> GetZeroStock(const Context& ctx, const UUID& outlet_id) const override;
  Result<models::InventoryResponse> GetByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                          const UUID& outlet_id) const override;
  Result<std::vector<models::InventoryResponse>> GetByOutlet(const Context& ctx, const UUID& outlet_id) const override;
  Result<std::vector<models::InventoryResponse>> GetByProduct(const Context& ctx,
                                                              const UUID& product_id) const override;
  Result<models::InventoryResponse> SetQuantity(const Context& ctx, const UUID& product_id, const UUID& outlet_id,
                                                int quantity) const override;
  Status UpdateReorderLevel(const Context& ctx, const UUID& id, int reorder_level) const override;

 private:
  // The row of the caller's organization, or "inventory not found: ...".
  Result<entities::Inventory> ownRow(const Context& ctx, const UUID& id) const;
  // True when the outlet exists in the caller's organization; a failing lookup is an error.
  Result<bool> isOwnOutlet(const Context& ctx, const UUID& outlet_id) const;
  // Gives a Status where isOwnOutlet gives a bool, so a refusal from here already carries an error
  // that the caller can pass on.
  Status checkProductAndOutlet(const Context& ctx, const UUID& product_id, const UUID& outlet_id) const;
  using RowsLookup = Result<std::vector<entities::Inventory>> (repository::InventoryRepository::*)(const Context&,
                                                                                                   const UUID&) const;
  // The query is handed in as a pointer to a repository method, so different queries with the same
  // shape can share one body, with failure supplying the text that tells them apart. A string_view
  // does not own its characters: pass a literal or a string that outlives the call.
  Result<std::vector<models::InventoryResponse>> outletRows(const Context& ctx, const UUID& outlet_id,
                                                            RowsLookup lookup, std::string_view failure) const;

  // Pointers to const: through these members the compiler allows calls to const repository methods
  // alone.
  std::shared_ptr<const repository::InventoryRepository> inventoryRepo_;
  std::shared_ptr<const repository::ProductRepository> productRepo_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
};

// Returns the concrete type, which converts implicitly to a shared pointer to InventoryProcessor
// where a caller wants the interface.
std::shared_ptr<InventoryProcessorImpl> NewInventoryProcessorImpl(
    std::shared_ptr<const repository::InventoryRepository> inventory,
    std::shared_ptr<const repository::ProductRepository> products,
    std::shared_ptr<const repository::OutletRepository> outlets);

}  // namespace pos::processor
