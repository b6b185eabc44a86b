/*
 * Declares stateless conversions that take their input by const reference and return a new value.
 * An answer passes through two of them, row to record and record to contract, and the paginated
 * form applies the second to each customer and copies the paging numbers.
 */
#pragma once
// Customer conversions between rows, internal records and HTTP bodies.
#include "internal/contract/customer_contract.hpp"
#include "internal/entities/customer_entity.hpp"
#include "internal/models/customer_model.hpp"

namespace pos::mappers {

models::CustomerResponse CustomerEntityToResponse(const entities::Customer& c);
contract::CustomerResponse CustomerModelToContract(const models::CustomerResponse& c);
contract::PaginatedCustomerResponse PaginatedCustomerResponseToContract(const models::PaginatedCustomers& p);

// The request converters don't check their input, so a caller must validate before or after them.
models::CreateCustomerRequest CreateCustomerRequestToModel(const contract::CreateCustomerRequest& r);
models::UpdateCustomerRequest UpdateCustomerRequestToModel(const contract::UpdateCustomerRequest& r);
models::SetDefaultCustomerRequest SetDefaultCustomerRequestToModel(const contract::SetDefaultCustomerRequest& r);
models::ListCustomersRequest ListCustomersRequestToModel(const contract::ListCustomersRequest& r);

}  // namespace pos::mappers
