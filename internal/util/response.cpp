#include "internal/util/response.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/logger/logger.hpp"

namespace pos::util {

int StatusFor(const contract::Response& response) {
  if (response.GetSuccess()) return 200;
  const auto& errors = response.GetErrors();
  if (errors.empty()) return 500;
  return constants::MapErrorCodeToHttpStatus(errors.front().GetCode());
}

void HandleResponse(router::Context& c, const contract::Response& response, std::string_view operation) {
  WriteResponse(c, response.GetSuccess(), response.GetData(), response.HasErrors() ? &response.GetErrors() : nullptr,
                StatusFor(response), operation);
}

void WriteResponse(router::Context& c, bool success, const contract::Json& data,
                   const std::vector<contract::ResponseError>* errors, int status, std::string_view operation) {
  contract::Json body;
  body["success"] = success;
  body["data"] = data;
  if (errors) {
    contract::Json list = contract::Json::array();
    for (const auto& e : *errors) list.push_back(e.ToJson());
    body["errors"] = std::move(list);
  } else {
    body["errors"] = nullptr;
  }
  WriteJSON(c, status, body, operation);
}

void WriteJSON(router::Context& c, int status, const contract::Json& body, std::string_view operation) {
  c.Status(status);
  std::string text;
  try {
    // Invalid UTF-8 is replaced rather than failing the whole answer.
    text = body.dump(-1, ' ', false, contract::Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    logger::FromContext(c.Ctx()).Error(std::string(operation) + "unable to marshal json response" + e.what());
    c.Write(status, {});
    return;
  }
  c.Write(status, std::move(text));
}

}  // namespace pos::util
