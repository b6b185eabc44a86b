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
    out += v.dump(-1, ' ', false, contract::Json::error_handler_t::replace);
    return true;
  } catch (const std::exception& e) {
    logger::FromContext(c.Ctx()).Error(std::string(operation) + "unable to marshal json response" + e.what());
    return false;
  }
}

// A failure of a request whose database could not be reached or kept: 503,
// with no database text (the log has it).
constexpr std::string_view kDatabaseUnavailable = "database unavailable";
bool OutageFailure(router::Context& c, int status) { return status >= 400 && c.Ctx().HadOutage(); }

}  // namespace

// The envelope is written around the data's own text: copying a list answer's
// tree into an envelope object cost as much as building it.
void WriteResponse(router::Context& c, bool success, const contract::Json& data,
                   const std::vector<contract::ResponseError>* errors, int status, std::string_view operation) {
  std::vector<contract::ResponseError> unavailable;
  const contract::Json* body = &data;
  static const contract::Json kNull;
  if (!success && OutageFailure(c, status)) {
    const std::string entity = errors && !errors->empty() ? errors->front().GetEntity() : "server";
    unavailable.push_back(contract::NewResponseError(std::string(constants::kCodeServiceUnavailable), entity,
                                                     std::string(kDatabaseUnavailable)));
    errors = &unavailable;
    body = &kNull;
    status = 503;
  }
  c.Status(status);
  std::string text = success ? R"({"success":true,"data":)" : R"({"success":false,"data":)";
  if (!Dump(c, *body, text, operation)) return c.Write(status, {});
  text += R"(,"errors":)";
  if (errors) {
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
  const contract::Json* out = &body;
  contract::Json unavailable;
  if (OutageFailure(c, status)) {
    // The file routes' failures carry "success"; the others are error bodies.
    const auto plain = contract::ServiceUnavailable();
    unavailable = body.is_object() && body.contains("success")
                      ? contract::Json{{"error", plain.error}, {"message", plain.message}, {"success", false}}
                      : plain.ToJson();
    out = &unavailable;
    status = 503;
  }
  c.Status(status);
  std::string text;
  if (!Dump(c, *out, text, operation)) return c.Write(status, {});
  c.Write(status, std::move(text));
}

}  // namespace pos::util
