/*
 * Declares the stateless conversions for payment methods. An answer takes two steps, row to record
 * and record to contract, and a list answer repeats the second for every method and copies the
 * paging numbers.
 */
#pragma once
// Payment method conversions between rows, internal records and HTTP bodies.
#include "internal/contract/payment_method_contract.hpp"
#include "internal/entities/payment_method_entity.hpp"
#include "internal/models/payment_method_model.hpp"

namespace pos::mappers {

models::PaymentMethodResponse PaymentMethodEntityToResponse(const entities::PaymentMethod& m);

contract::PaymentMethodResponse PaymentMethodModelToContract(const models::PaymentMethodResponse& m);
contract::ListPaymentMethodsResponse ListPaymentMethodsModelToContract(const models::ListPaymentMethodsResponse& l);

// These run in the other direction, from contract to record, and neither fill defaults nor reject
// values.
models::CreatePaymentMethodRequest CreatePaymentMethodRequestToModel(const contract::CreatePaymentMethodRequest& r);
models::UpdatePaymentMethodRequest UpdatePaymentMethodRequestToModel(const contract::UpdatePaymentMethodRequest& r);
models::ListPaymentMethodsRequest ListPaymentMethodsRequestToModel(const contract::ListPaymentMethodsRequest& r);

}  // namespace pos::mappers
