/*
 * Wraps each request in the steps shared by the routes: response headers, correlation id, fault
 * recovery, timing, request context and CORS. A step does its work and calls Next, which runs the
 * rest of the chain before returning, so code after Next sees the finished response. Recover and
 * HTTPStatLogger depend on that nesting. CORS ends the chain early for OPTIONS requests.
 */
#include "internal/middleware/middleware.hpp"

#include <boost/beast/http/status.hpp>
#include <boost/stacktrace.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <sstream>

#include "internal/contract/response.hpp"
#include "internal/logger/logger.hpp"
#include "internal/util/response.hpp"
#include "internal/util/uuid.hpp"

namespace pos::middleware {

namespace ac = appcontext;

// The order matters. JsonAPI and CorrelationID run before Recover, so a 500 answer already has its
// content type and debug-id. HTTPStatLogger sits outside CORS, so OPTIONS requests are logged too.
void UseGlobalChain(router::Engine& engine) {
  engine.Use(JsonAPI);
  engine.Use(CorrelationID);
  engine.Use(Recover);
  engine.Use(HTTPStatLogger);
  engine.Use(PopulateContext);
  engine.Use(CORS);
}

void JsonAPI(router::Context& c) {
  c.SetHeader("Content-Type", "application/json");
  c.Next();
}

void CorrelationID(router::Context& c) {
  std::string id(c.Header("debug-id"));
  // A caller's own id is kept, so one id can follow a request across systems; a new one is made
  // just when the header is absent or empty.
  if (id.empty()) id = util::ToString(util::NewUUID());
  c.SetHeader("debug-id", id);
  c.Set(ac::kCorrelationID, std::move(id));
  c.Next();
}

namespace {

void Recovered(router::Context& c, const std::string& what) {
  std::ostringstream st;
  st << boost::stacktrace::stacktrace();
  const std::string stack = st.str();
  logger::NonContext().entry.Error(fmt::format("Recovered from panic map[error:{} stack_trace:{}]", what, stack));
  std::fwrite(stack.data(), 1, stack.size(), stderr);
  std::fflush(stderr);
  std::vector<contract::ResponseError> errors{contract::NewResponseError("900", "", "")};
  util::WriteResponse(c, false, contract::Json(), &errors, 500, "Middleware::Recover");
  c.Abort();
}

}  // namespace

// Catches what the steps after it throw. An exception passing through HTTPStatLogger skips its log
// line, so such a request is logged by Recovered instead.
void Recover(router::Context& c) {
  try {
    c.Next();
  } catch (const std::exception& e) {
    Recovered(c, e.what());
  } catch (...) {
    Recovered(c, "unknown fault");
  }
}

void HTTPStatLogger(router::Context& c) {
  if (c.Path() == "/health") {
    c.Next();
    return;
  }
  // The steady clock does not jump when the system time is adjusted, so the difference cannot be
  // negative.
  const auto start = std::chrono::steady_clock::now();
  c.Next();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int status = c.StatusCode();
  // For example, 404 gives "Not Found".
  const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
  std::string_view text(reason.data(), reason.size());
  if (text == "<unknown-status>") text = {};  // a status without a standard phrase has none
  logger::NewContextLogger(c.Ctx(), "HTTPStatLogger")
      .Infof("CompletedHTTPRequest map[RequestMethod:{} RequestPath:{} RequestURLQueryParam:{} ResponseStatusCode:{} "
             "ResponseStatusText:{} ResponseTimeTaken:{:.6f}]",
             c.Method(), c.Path(), c.RawQuery(), status, text, took);
}

void PopulateContext(router::Context& c) {
  c.Set(ac::kAppID, std::string(c.Header("x-appid")));
  c.Set(ac::kAppVersion, std::string(c.Header("x-appversion")));
  c.Set(ac::kAppType, std::string(c.Header("X-AppType")));
  c.Set(ac::kOrganizationID, std::string(c.Header("x_organization_id")));
  c.Set(ac::kOutletID, std::string(c.Header("x_owner_id")));
  c.Set(ac::kDeviceOS, std::string(c.Header("X-DeviceOS")));
  c.Set(ac::kPlatform, std::string(c.Header("X-Platform")));
  std::string_view locale = c.Header("x-user-locale");
  // The first header that is not empty wins: x-user-locale, then accept-language, then locale.
  // With none of them the stored locale is "".
  if (locale.empty()) locale = c.Header("accept-language");
  if (locale.empty()) locale = c.Header("locale");
  c.Set(ac::kUserLocale, std::string(locale));
  c.Next();
}

void CORS(router::Context& c) {
  c.SetHeader("Access-Control-Allow-Origin", "*");
  c.SetHeader("Access-Control-Allow-Credentials", "true");
  c.SetHeader("Access-Control-Allow-Headers",
              "Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, Authorization, accept, origin, "
              "Cache-Control, X-Requested-With");
  c.SetHeader("Access-Control-Allow-Methods", "POST, OPTIONS, GET, PUT, DELETE");
  // A preflight request ends here with 204 and never reaches a route handler; the headers set
  // above are its answer.
  if (c.Method() == "OPTIONS") {
    c.AbortWithStatus(204);
    return;
  }
  c.Next();
}

}  // namespace pos::middleware
