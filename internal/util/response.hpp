#pragma once
// Writing the envelope: the status follows the first error's code.
#include <string_view>

#include "internal/contract/response.hpp"
#include "internal/router/http_context.hpp"

namespace pos::util {

// 200 on success; otherwise the first error's code decides (500 without errors).
int StatusFor(const contract::Response& response);

void HandleResponse(router::Context& c, const contract::Response& response, std::string_view operation);

void WriteResponse(router::Context& c, bool success, const contract::Json& data,
                   const std::vector<contract::ResponseError>* errors, int status, std::string_view operation);

// Any other JSON body with a status (bare records, ErrorResponse, SuccessResponse).
void WriteJSON(router::Context& c, int status, const contract::Json& body, std::string_view operation = {});

}  // namespace pos::util
