/*
 * Turns responses into JSON answers. HandleResponse derives the status through StatusFor and hands
 * the parts to WriteResponse, while WriteJSON sends a body without the envelope. Both writers
 * serialize through Dump, and when that fails they answer with the given status and an empty body.
 */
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
  // A null pointer stands for no errors and is written as "errors":null.
  WriteResponse(c, response.GetSuccess(), response.GetData(), response.HasErrors() ? &response.GetErrors() : nullptr,
                StatusFor(response), operation);
}

namespace {
// Invalid UTF-8 is replaced rather than failing the whole answer.
bool Dump(router::Context& c, const contract::Json& v, std::string& out, std::string_view operation) {
  try {
    // Compact output, with non-ASCII characters left unescaped. The text is appended only after
    // dump returns, so a throw leaves out unchanged.
    out += v.dump(-1, ' ', false, contract::Json::error_handler_t::replace);
    return true;
  } catch (const std::exception& e) {
    logger::FromContext(c.Ctx()).Error(std::string(operation) + "unable to marshal json response" + e.what());
    return false;
  }
}
}  // namespace

// The envelope is written around the data's own text: copying a list answer's
// tree into an envelope object cost as much as building it.
void WriteResponse(router::Context& c, bool success, const contract::Json& data,
                   const std::vector<contract::ResponseError>* errors, int status, std::string_view operation) {
  c.Status(status);
  // Data 5 without errors ends up as {"success":true,"data":5,"errors":null}.
  std::string text = success ? R"({"success":true,"data":)" : R"({"success":false,"data":)";
  // The half-built envelope is dropped, since a cut-off one would not be valid JSON.
  if (!Dump(c, data, text, operation)) return c.Write(status, {});
  text += R"(,"errors":)";
  if (errors) {
    // Made an array from the start, so an empty list is written as [] and not as null.
    contract::Json list = contract::Json::array();
    for (const auto& e : *errors) list.push_back(e.ToJson());
    if (!Dump(c, list, text, operation)) return c.Write(status, {});
  } else {
    text += "null";
  }
  text += '}';
  c.Write(status, std::move(text));
}

void WriteJSON(router::Context& c, int status, const contract::Json& body, std::string_view operation) {
  c.Status(status);
  std::string text;
  if (!Dump(c, body, text, operation)) return c.Write(status, {});
  c.Write(status, std::move(text));
}

}  // namespace pos::util
