#pragma once
// Product conversions between rows, internal records and HTTP bodies.
#include "internal/contract/product_contract.hpp"
#include "internal/entities/product_entity.hpp"
#include "internal/models/product_model.hpp"

namespace pos::mappers {

// Each member from the column of the same name; the loaded variants in the order read.
models::ProductResponse ProductEntityToResponse(const entities::Product& p);
contract::ProductResponse ProductModelResponseToResponse(const models::ProductResponse& p);

// The caller's organization; cost 0 and business type "restaurant" when absent
// (a given text, empty included, passes); metadata {} when absent; is_active is not carried.
models::CreateProductRequest CreateProductRequestToModel(const contract::CreateProductRequest& r,
                                                         const boost::uuids::uuid& organization_id);
// Everything but business_type; metadata {} when absent.
models::UpdateProductRequest UpdateProductRequestToModel(const contract::UpdateProductRequest& r);

}  // namespace pos::mappers
