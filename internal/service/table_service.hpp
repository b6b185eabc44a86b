/*
 * Declares the table operations as an abstract interface, plus an implementation that delegates to
 * a processor for the work and to a transformer for the outgoing shape. Success and failure both
 * come back as a contract::Response, so a caller has no separate error value to test. The
 * implementation holds just two shared pointers to const objects and its operations are const, so
 * it keeps no request data between calls.
 */
#pragma once
// Table requests to internal records and back; every answer is the envelope.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/response.hpp"
#include "internal/contract/table_contract.hpp"
#include "internal/processor/table_processor.hpp"
#include "internal/transformer/table_transformer.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

// Callers can depend on this type alone and be given another implementation, for example in a
// test. A new operation has to be added here and in TableServiceImpl, which otherwise stays
// abstract and cannot be created.
class TableService {
 public:
  // Virtual so that deleting an implementation through a TableService pointer runs the right
  // destructor.
  virtual ~TableService() = default;
  // The organization of the new table is taken from info, so the caller has to fill
  // info.OrganizationID beforehand.
  virtual contract::Response CreateTable(const Context& ctx, const appcontext::ContextInfo& info,
                                         const contract::CreateTableRequest& req) const = 0;
  // A failed lookup is answered with the not-found code, unlike the other operations, which report
  // failures with the internal code.
  virtual contract::Response GetTableByID(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response UpdateTable(const Context& ctx, const UUID& id,
                                         const contract::UpdateTableRequest& req) const = 0;
  virtual contract::Response DeleteTable(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response ListTables(const Context& ctx, const contract::ListTablesQuery& q) const = 0;
  // Takes an order id and a start time from the request; ReleaseTable is its counterpart and takes
  // a payment amount.
  virtual contract::Response OccupyTable(const Context& ctx, const UUID& id,
                                         const contract::OccupyTableRequest& req) const = 0;
  virtual contract::Response ReleaseTable(const Context& ctx, const UUID& id,
                                          const contract::ReleaseTableRequest& req) const = 0;
  // Answers with a plain JSON array, as does GetOccupiedTables, whereas ListTables answers with
  // the converted list object.
  virtual contract::Response GetAvailableTables(const Context& ctx, const UUID& outlet_id) const = 0;
  virtual contract::Response GetOccupiedTables(const Context& ctx, const UUID& outlet_id) const = 0;
};

// The caller's organization comes from the request context of each call.
class TableServiceImpl final : public TableService {
 public:
  // Both pointers are taken by value and moved into the members, sharing ownership with whoever
  // else holds them. Neither is tested for null here, and the methods dereference them directly,
  // so both must be set.
  TableServiceImpl(std::shared_ptr<const processor::TableProcessor> processor,
                   std::shared_ptr<const transformer::TableTransformer> transformer)
      : tableProcessor_(std::move(processor)), tableTransformer_(std::move(transformer)) {}

  contract::Response CreateTable(const Context& ctx, const appcontext::ContextInfo& info,
                                 const contract::CreateTableRequest& req) const override;
  contract::Response GetTableByID(const Context& ctx, const UUID& id) const override;
  contract::Response UpdateTable(const Context& ctx, const UUID& id,
                                 const contract::UpdateTableRequest& req) const override;
  contract::Response DeleteTable(const Context& ctx, const UUID& id) const override;
  contract::Response ListTables(const Context& ctx, const contract::ListTablesQuery& q) const override;
  contract::Response OccupyTable(const Context& ctx, const UUID& id,
                                 const contract::OccupyTableRequest& req) const override;
  contract::Response ReleaseTable(const Context& ctx, const UUID& id,
                                  const contract::ReleaseTableRequest& req) const override;
  contract::Response GetAvailableTables(const Context& ctx, const UUID& outlet_id) const override;
  contract::Response GetOccupiedTables(const Context& ctx, const UUID& outlet_id) const override;

 private:
  // Shared last step of the single-row operations: an error turns into an error envelope, a row
  // into its JSON form.
  contract::Response one(const Result<models::TableResponse>& t) const;
  contract::Response many(const Result<std::vector<models::TableResponse>>& rows) const;

  // Pointing to const limits this class to the processor's const methods, which is what lets its
  // own methods be const throughout.
  std::shared_ptr<const processor::TableProcessor> tableProcessor_;
  std::shared_ptr<const transformer::TableTransformer> tableTransformer_;
};

// Returns the concrete type, which converts implicitly to a shared pointer to TableService where
// the interface is wanted.
std::shared_ptr<TableServiceImpl> NewTableService(std::shared_ptr<const processor::TableProcessor> processor,
                                                  std::shared_ptr<const transformer::TableTransformer> transformer);

}  // namespace pos::service
