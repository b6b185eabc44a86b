#pragma once
// Organization conversions between rows, internal records and HTTP bodies.
#include <optional>
#include <string>

#include "internal/contract/organization_contract.hpp"
#include "internal/entities/organization_entity.hpp"
#include "internal/models/organization_model.hpp"

namespace pos::mappers {

// Nullable text columns of the organization row, whichever way the row record
// holds them (plain text: empty reads as none).
inline std::optional<std::string> NullableText(const std::string& v) {
  if (v.empty()) return std::nullopt;
  return v;
}
inline std::optional<std::string> NullableText(const std::optional<std::string>& v) { return v; }
inline void AssignNullableText(std::string& field, const std::optional<std::string>& v) { field = v.value_or(""); }
inline void AssignNullableText(std::optional<std::string>& field, const std::optional<std::string>& v) { field = v; }

models::OrganizationResponse OrganizationEntityToResponse(const entities::Organization& org);
contract::OrganizationResponse OrganizationModelResponseToResponse(const models::OrganizationResponse& org);

models::CreateOrganizationRequest CreateOrganizationRequestToModel(const contract::CreateOrganizationRequest& req);
models::UpdateOrganizationRequest UpdateOrganizationRequestToModel(const contract::UpdateOrganizationRequest& req);

// The sign-up answer. Its outlet has its own shape: no time zone, an empty
// business type, a null phone number.
contract::CreateOrganizationResponse CreateOrganizationResponseToContract(
    const models::CreateOrganizationResponse& created);

}  // namespace pos::mappers
