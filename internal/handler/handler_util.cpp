/*
 * Writes the outcome of a route as one envelope through util::HandleResponse, and reads path and
 * query values for several handlers. The failure helpers build on each other: AnswerStatus calls
 * RefuseFailure, which calls RefuseLogged, which logs and then calls Refuse. The readers answer
 * the request themselves when a value is bad. A caller that gets an empty optional, or true from
 * RefusedQueryText, must therefore return without writing a second answer.
 */
#include "internal/handler/handler_util.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/response.hpp"

namespace pos::handler {

void Refuse(router::Context& c, std::string_view code, std::string cause, std::string_view op) {
  util::HandleResponse(c, contract::BuildErrorResponse(std::string(code), "request", std::move(cause)), op);
}

void RefuseLogged(router::Context& c, std::string_view code, std::string cause, std::string_view op,
                  std::string_view log_text, const Error& err) {
  logger::FromContext(c.Ctx()).WithError(err).Error(std::string(op) + " -> " + std::string(log_text));
  Refuse(c, code, std::move(cause), op);
}

void Succeed(router::Context& c, contract::Json data, std::string_view op) {
  util::HandleResponse(c, contract::BuildSuccessResponse(std::move(data)), op);
}

void RefuseFailure(router::Context& c, const Error& err, std::string_view op, const FailureAnswer& f) {
  // A fixed cause hides the error's own text from the caller, but the log still gets the full
  // error, since err is passed on either way.
  RefuseLogged(c, f.code, f.cause ? std::string(*f.cause) : err.message(), op, f.log_text, err);
}

void AnswerStatus(router::Context& c, const Status& st, contract::Json data, std::string_view op,
                  const FailureAnswer& f) {
  if (!st) return RefuseFailure(c, st.error(), op, f);
  Succeed(c, std::move(data), op);
}

void Answer(router::Context& c, const contract::Response& res, std::string_view op, std::string_view failure_line) {
  if (!res.GetSuccess()) {
    auto line = logger::FromContext(c.Ctx());
    // front() needs a non-empty list, so HasErrors is asked first. A failed response without
    // errors is still logged, just without the field.
    if (res.HasErrors()) line = line.WithField("error", res.GetErrors().front().Error());
    line.Error(std::string(op) + " -> " + std::string(failure_line));
  }
  util::HandleResponse(c, res, op);
}

bool RefusedQueryText(router::Context& c, std::string_view op, std::string_view code) {
  auto st = router::CheckQueryText(c);
  // The sense flips here: a good status gives false, because true tells the caller that an answer
  // has already been written.
  if (st) return false;
  RefuseLogged(c, code, st.error().message(), op, st.error().message(), st.error());
  return true;
}

std::optional<util::UUID> PathID(router::Context& c, std::string_view op, std::string_view invalid_text,
                                 std::string_view param) {
  auto id = util::ParseUUID(c.Param(param));
  if (!id) {
    logger::FromContext(c.Ctx()).Error(std::string(op) + " -> " + std::string(invalid_text));
    Refuse(c, constants::kCodeInvalidValue, std::string(invalid_text), op);
  }
  return id;
}

std::optional<OutletListQuery> ReadOutletListQuery(router::Context& c, std::string_view op) {
  if (RefusedQueryText(c, op)) return std::nullopt;
  // The lambda returns nullopt so that a failed check can log, answer and leave the method in one
  // return statement.
  auto refuse = [&](std::string_view text) {
    logger::FromContext(c.Ctx()).Error(std::string(op) + " -> " + std::string(text));
    Refuse(c, constants::kCodeInvalidValue, std::string(text), op);
    return std::nullopt;
  };
  PagingOptions options;
  options.on_bad = PagingOptions::OnBad::Refuse;
  options.cut = true;
  const auto paging = ReadPaging(c, options);
  // The strict option makes ReadPaging name the offending key instead of replacing the value. A
  // key other than "page" is reported as the limit.
  if (paging.bad_key) return refuse(*paging.bad_key == "page" ? "Invalid page parameter" : "Invalid limit parameter");
  OutletListQuery q;
  q.page = paging.page;
  q.limit = paging.limit;
  if (auto text = router::QueryText(c, "outlet_id")) {
    q.outlet_id = util::ParseUUID(*text);
    // Text that does not parse ends the request, whereas ListInventory treats such an outlet_id as
    // absent.
    if (!q.outlet_id) return refuse("Invalid outlet ID");
  }
  if (auto text = router::QueryText(c, "search")) q.search = *text;
  return q;
}

}  // namespace pos::handler
