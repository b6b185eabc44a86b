/*
 * Declares the entry points for table requests over one shared service and one shared validator;
 * every route method takes the request context and returns nothing, so whatever it reports has to
 * travel through that context.
 */
#pragma once
// HTTP side of the table routes.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/table_service.hpp"
#include "internal/validator/table_validator.hpp"

namespace pos::handler {

class TableHandler {
 public:
  // Both pointers are taken by value and moved into place, so the handler shares ownership and
  // keeps them alive for as long as it lives.
  TableHandler(std::shared_ptr<const service::TableService> service,
               std::shared_ptr<const validator::TableValidator> validator)
      : tableService_(std::move(service)), tableValidator_(std::move(validator)) {}

  void Create(router::Context& c) const;
  void List(router::Context& c) const;
  void GetByID(router::Context& c) const;
  void Update(router::Context& c) const;
  void Delete(router::Context& c) const;
  void OccupyTable(router::Context& c) const;
  void ReleaseTable(router::Context& c) const;
  void GetAvailableTables(router::Context& c) const;
  void GetOccupiedTables(router::Context& c) const;

 private:
  std::shared_ptr<const service::TableService> tableService_;
  std::shared_ptr<const validator::TableValidator> tableValidator_;
};

std::shared_ptr<TableHandler> NewTableHandler(std::shared_ptr<const service::TableService> service,
                                              std::shared_ptr<const validator::TableValidator> validator);

}  // namespace pos::handler
