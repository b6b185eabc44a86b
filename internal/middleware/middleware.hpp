#pragma once
// The global chain, in the order Init attaches it.
#include "internal/router/http_context.hpp"

namespace pos::middleware {

void JsonAPI(router::Context& c);
void CorrelationID(router::Context& c);
void Recover(router::Context& c);
void HTTPStatLogger(router::Context& c);
void PopulateContext(router::Context& c);
void CORS(router::Context& c);

}  // namespace pos::middleware
