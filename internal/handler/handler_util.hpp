#pragma once
// Answer helpers shared by the envelope-style handlers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/constants/error_codes.hpp"
#include "internal/contract/response.hpp"
#include "internal/router/http_context.hpp"
#include "internal/util/error.hpp"
#include "internal/util/uuid.hpp"

namespace pos::handler {

// A refusal of the request itself: one error with entity "request".
void Refuse(router::Context& c, std::string_view code, std::string cause, std::string_view op);

// A refusal logged first as "<op> -> <log_text>" with the error attached.
void RefuseLogged(router::Context& c, std::string_view code, std::string cause, std::string_view op,
                  std::string_view log_text, const Error& err);

// The success envelope with its data.
void Succeed(router::Context& c, contract::Json data, std::string_view op);

// How a failed service call is answered: one error with entity "request" and
// this code, the error's text as cause unless a fixed cause is given, logged
// first as "<op> -> <log_text>" with the error attached.
struct FailureAnswer {
  FailureAnswer(std::string_view code, std::string_view log_text, std::optional<std::string_view> cause = std::nullopt)
      : code(code), log_text(log_text), cause(cause) {}
  std::string_view code;
  std::string_view log_text;
  std::optional<std::string_view> cause;
};
void RefuseFailure(router::Context& c, const Error& err, std::string_view op, const FailureAnswer& f);

// A service result: its JSON (ToJson) on success, else the failure answer.
template <class T>
void AnswerResult(router::Context& c, const Result<T>& r, std::string_view op, const FailureAnswer& f) {
  if (!r) return RefuseFailure(c, r.error(), op, f);
  Succeed(c, r->ToJson(), op);
}
// A service status: the given data on success, else the failure answer.
void AnswerStatus(router::Context& c, const Status& st, contract::Json data, std::string_view op,
                  const FailureAnswer& f);

// Writes the envelope; a failure is logged first with its first error.
void Answer(router::Context& c, const contract::Response& res, std::string_view op, std::string_view failure_line);

// router::CheckQueryText for the envelope lists: when a query value is not
// UTF-8 text, logs "<op> -> <text>", answers `code` with the text and gives true.
bool RefusedQueryText(router::Context& c, std::string_view op, std::string_view code = constants::kCodeInvalidValue);

// The path parameter (by default "id") as a UUID; otherwise logs
// "<op> -> <invalid_text>", answers "310" with that text and gives nothing.
std::optional<util::UUID> PathID(router::Context& c, std::string_view op, std::string_view invalid_text,
                                 std::string_view param = "id");

// The query of the lists that parse strictly, then cut: page (default 1) and
// limit (default 10) must be whole numbers, a present but empty value included,
// and a non-empty outlet_id a UUID. Otherwise logs "<op> -> <text>", answers
// "310" with "Invalid page parameter", "Invalid limit parameter" or "Invalid
// outlet ID", and gives nothing.
struct OutletListQuery {
  std::int64_t page = 1;
  std::int64_t limit = 10;
  std::optional<util::UUID> outlet_id;
  std::string search;
};
std::optional<OutletListQuery> ReadOutletListQuery(router::Context& c, std::string_view op);

}  // namespace pos::handler
