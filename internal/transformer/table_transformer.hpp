#pragma once
// Table answers from internal records to HTTP bodies, and the list query to
// its internal request.
#include "internal/contract/table_contract.hpp"
#include "internal/models/table_model.hpp"

namespace pos::transformer {

class TableTransformer {
 public:
  contract::TableResponse ToContract(const models::TableResponse& t) const;
  contract::ListTablesResponse ToContract(const models::ListTablesResponse& l) const;
  // Texts that are empty or do not parse set no filter.
  models::ListTablesRequest ListTablesQueryToModel(const contract::ListTablesQuery& q) const;
};

}  // namespace pos::transformer
