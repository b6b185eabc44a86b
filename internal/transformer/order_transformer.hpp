#pragma once
// Order bodies to internal records and internal answers to bodies.
#include "internal/contract/order_contract.hpp"
#include "internal/models/order_model.hpp"

namespace pos::transformer {

// The body's customer_id and user_id stay behind: the caller is the user, and
// a customer is set through its own route.
models::CreateOrderRequest CreateOrderRequestToModel(const contract::CreateOrderRequest& req);
models::AddToOrderRequest AddToOrderRequestToModel(const contract::AddToOrderRequest& req);
models::UpdateOrderRequest UpdateOrderRequestToModel(const contract::UpdateOrderRequest& req);

// Malformed ids and truth values set no filter; a malformed date drops both dates.
models::ListOrdersRequest ListOrdersQueryToModel(const contract::ListOrdersQuery& q);

contract::OrderResponse OrderModelToContract(const models::OrderResponse& order);
contract::AddToOrderResponse AddToOrderModelToContract(const models::AddToOrderResponse& res);
contract::ListOrdersResponse ListOrdersModelToContract(const models::ListOrdersResponse& res);

// Payments, split bills, voids and refunds. The payment's split_type stays
// behind and each payment item gets quantity 0.
models::CreatePaymentRequest CreatePaymentRequestToModel(const contract::CreatePaymentRequest& req);
models::SplitBillRequest SplitBillRequestToModel(const contract::SplitBillRequest& req);
contract::SplitBillResponse SplitBillModelToContract(const models::SplitBillResponse& res);
models::VoidOrderRequest VoidOrderRequestToModel(const contract::VoidOrderRequest& req);
models::RefundOrderRequest RefundOrderRequestToModel(const contract::RefundOrderRequest& req);

}  // namespace pos::transformer
