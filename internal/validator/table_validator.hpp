#pragma once
// Checks of the table bodies and list query; each failure's text becomes the
// cause of a "304" refusal. Field-rule failures are worded by formatValidationError.
#include <memory>

#include "internal/contract/table_contract.hpp"
#include "internal/validator/field_validator.hpp"

namespace pos::validator {

class TableValidator {
 public:
  explicit TableValidator(std::shared_ptr<const FieldValidator> validator);

  Status ValidateCreateTableRequest(const contract::CreateTableRequest& req) const;
  Status ValidateUpdateTableRequest(const contract::UpdateTableRequest& req) const;
  Status ValidateOccupyTableRequest(const contract::OccupyTableRequest& req) const;
  Status ValidateReleaseTableRequest(const contract::ReleaseTableRequest& req) const;
  Status ValidateListTablesQuery(const contract::ListTablesQuery& q) const;

 private:
  std::shared_ptr<const FieldValidator> validator_;
  Rules<contract::CreateTableRequest> createRules_;
  Rules<contract::UpdateTableRequest> updateRules_;
  Rules<contract::OccupyTableRequest> occupyRules_;
  Rules<contract::ReleaseTableRequest> releaseRules_;
};

std::shared_ptr<TableValidator> NewTableValidator(std::shared_ptr<const FieldValidator> validator);

}  // namespace pos::validator
