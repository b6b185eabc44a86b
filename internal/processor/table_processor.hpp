#pragma once
// Business rules of the dining tables: every table named by id is the caller's
// organization's or missing; occupation and release change only tables in the
// status they allow.
#include <memory>

#include "internal/entities/order_entity.hpp"
#include "internal/models/table_model.hpp"
#include "internal/repository/order_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/table_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// The order lookup the table flows need: the order row by id, or the
// record-not-found failure when there is none (any other failure is passed
// on). The order repository answers it.
class TableOrderLookup {
 public:
  virtual ~TableOrderLookup() = default;
  virtual Result<entities::Order> GetOrderByID(const Context& ctx, const UUID& order_id) const = 0;
};

std::shared_ptr<const TableOrderLookup> NewTableOrderLookup(
    std::shared_ptr<const repository::OrderRepository> orders);

class TableProcessor {
 public:
  TableProcessor(std::shared_ptr<const repository::TableRepositoryInterface> tables,
                 std::shared_ptr<const TableOrderLookup> orders,
                 std::shared_ptr<const repository::OutletRepository> outlets)
      : tableRepo_(std::move(tables)), orderLookup_(std::move(orders)), outletRepo_(std::move(outlets)) {}

  Result<models::TableResponse> Create(const Context& ctx, const models::CreateTableRequest& req,
                                       const UUID& organization_id) const;
  Result<models::TableResponse> GetByID(const Context& ctx, const UUID& id, const UUID& organization_id) const;
  Result<models::TableResponse> Update(const Context& ctx, const UUID& id, const models::UpdateTableRequest& req,
                                       const UUID& organization_id) const;
  Status Delete(const Context& ctx, const UUID& id, const UUID& organization_id) const;
  Result<models::ListTablesResponse> List(const Context& ctx, const models::ListTablesRequest& req) const;
  Result<models::TableResponse> OccupyTable(const Context& ctx, const UUID& id, const models::OccupyTableRequest& req,
                                            const UUID& organization_id) const;
  Result<models::TableResponse> ReleaseTable(const Context& ctx, const UUID& id,
                                             const models::ReleaseTableRequest& req,
                                             const UUID& organization_id) const;
  Result<std::vector<models::TableResponse>> GetAvailableTables(const Context& ctx, const UUID& outlet_id,
                                                                const UUID& organization_id) const;
  Result<std::vector<models::TableResponse>> GetOccupiedTables(const Context& ctx, const UUID& outlet_id,
                                                               const UUID& organization_id) const;

 private:
  // The table when it is the organization's; otherwise record-not-found.
  Result<entities::Table> ownTable(const Context& ctx, const UUID& id, const UUID& organization_id) const;
  // The table's answer with its order when it links one that can be read.
  Result<models::TableResponse> withOrder(const Context& ctx, const entities::Table& t) const;
  Result<std::vector<models::TableResponse>> withOrders(const Context& ctx,
                                                        const std::vector<entities::Table>& rows) const;

  std::shared_ptr<const repository::TableRepositoryInterface> tableRepo_;
  std::shared_ptr<const TableOrderLookup> orderLookup_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
};

std::shared_ptr<TableProcessor> NewTableProcessor(std::shared_ptr<const repository::TableRepositoryInterface> tables,
                                                  std::shared_ptr<const TableOrderLookup> orders,
                                                  std::shared_ptr<const repository::OutletRepository> outlets);

// Every column of the row, and the order summary when one is given.
models::TableResponse mapTableToResponse(const entities::Table& t, const entities::Order* order = nullptr);

}  // namespace pos::processor
