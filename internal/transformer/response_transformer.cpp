/*
 * Builds the success and error envelopes as JSON and writes each with the given status through
 * util::WriteJSON.
 */
#include "internal/transformer/response_transformer.hpp"

#include "internal/util/response.hpp"

namespace pos::transformer {

void ResponseTransformer::Success(router::Context& c, int status, std::string_view message,
                                  const contract::Json& data) const {
  contract::Json body;
  body["data"] = data;
  body["message"] = message;
  body["success"] = true;
  util::WriteJSON(c, status, body);
}

void ResponseTransformer::Error(router::Context& c, int status, std::string_view message, const pos::Error* err) const {
  contract::Json body;
  // A null err leaves the "error" member out altogether instead of sending it as null, so clients
  // have to treat it as optional.
  if (err) body["error"] = err->message();
  body["message"] = message;
  body["success"] = false;
  util::WriteJSON(c, status, body);
}

}  // namespace pos::transformer
