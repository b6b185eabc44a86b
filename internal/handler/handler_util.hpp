#pragma once
// Answer helpers shared by the envelope-style handlers.
#include <optional>
#include <string>
#include <string_view>

#include "internal/contract/response.hpp"
#include "internal/router/http_context.hpp"
#include "internal/util/uuid.hpp"

namespace pos::handler {

// A refusal of the request itself: one error with entity "request".
void Refuse(router::Context& c, std::string_view code, std::string cause, std::string_view op);

// Writes the envelope; a failure is logged first with its first error.
void Answer(router::Context& c, const contract::Response& res, std::string_view op, std::string_view failure_line);

// The path parameter (by default "id") as a UUID; otherwise logs
// "<op> -> <invalid_text>", answers "310" with that text and gives nothing.
std::optional<util::UUID> PathID(router::Context& c, std::string_view op, std::string_view invalid_text,
                                 std::string_view param = "id");

}  // namespace pos::handler
