#pragma once
// The global chain, in the order Init attaches it.
#include "internal/router/engine.hpp"
#include "internal/router/http_context.hpp"

namespace pos::middleware {

// Attaches the six functions below to the engine, in this order. Router::Init
// and the tests build their engines through it.
void UseGlobalChain(router::Engine& engine);

void JsonAPI(router::Context& c);
void CorrelationID(router::Context& c);
void Recover(router::Context& c);
void HTTPStatLogger(router::Context& c);
void PopulateContext(router::Context& c);
void CORS(router::Context& c);

}  // namespace pos::middleware
