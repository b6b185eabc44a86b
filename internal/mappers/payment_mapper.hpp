#pragma once
// Payment conversions between rows, internal records and HTTP bodies.
#include <string>

#include "internal/contract/payment_contract.hpp"
#include "internal/entities/payment_entity.hpp"
#include "internal/models/payment_model.hpp"

namespace pos::mappers {

// The method's name and type come from the loaded method; empty when it was not loaded.
models::PaymentResponse PaymentEntityToResponse(const entities::Payment& payment);

contract::PaymentResponse PaymentModelToContract(const models::PaymentResponse& payment);

}  // namespace pos::mappers
