#include "internal/router/http_context.hpp"

#include <boost/url/encoding_opts.hpp>
#include <boost/url/pct_string_view.hpp>

namespace pos::router {

std::string_view Context::Header(std::string_view name) const {
  auto it = req_.find(name);
  if (it == req_.end()) return {};
  return std::string_view(it->value().data(), it->value().size());
}

std::string_view Context::Param(std::string_view name) const {
  for (const auto& [k, v] : params_) {
    if (k == name) return v;
  }
  return {};
}

namespace {

// One query key or value: "+" is a blank, escapes must be well formed.
std::optional<std::string> UnescapeQueryPart(std::string_view part) {
  auto pct = boost::urls::make_pct_string_view(part);
  if (!pct) return std::nullopt;
  return pct->decode(boost::urls::encoding_opts(true));
}

}  // namespace

const Context::QueryPairs& Context::AllQuery() const {
  if (!query_) {
    query_.emplace();
    // Pair by pair: a malformed pair (bad escape, ';' inside) is skipped and the
    // rest still read.
    std::string_view rest = raw_query_;
    while (!rest.empty()) {
      const size_t amp = rest.find('&');
      std::string_view pair = rest.substr(0, amp);
      rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
      if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
      const size_t eq = pair.find('=');
      auto k = UnescapeQueryPart(pair.substr(0, eq));
      auto v = UnescapeQueryPart(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
      if (!k || !v) continue;
      query_->emplace_back(std::move(*k), std::move(*v));
    }
  }
  return *query_;
}

std::optional<std::string> Context::Query(std::string_view key) const {
  for (const auto& [k, v] : AllQuery()) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::string Context::DefaultQuery(std::string_view key, std::string_view fallback) const {
  auto v = Query(key);
  return v ? *v : std::string(fallback);
}

namespace {

// Containers nested deeper than a JSON decoder takes (the body itself counts as
// one) make the body unreadable: later steps encode and walk values recursively.
constexpr std::size_t kMaxNesting = 10000;

bool TooDeep(const Json& body) {
  std::vector<std::pair<const Json*, std::size_t>> open{{&body, 1}};
  while (!open.empty()) {
    const auto [v, depth] = open.back();
    open.pop_back();
    if (!v->is_structured()) continue;
    if (depth > kMaxNesting) return true;
    for (const auto& e : *v) open.emplace_back(&e, depth + 1);
  }
  return false;
}

}  // namespace

Result<Json> Context::BodyJSON() const {
  const std::string& b = req_.body();
  if (b.empty()) return Fail("EOF");
  try {
    Json j = Json::parse(b);
    if (TooDeep(j)) return Fail("invalid JSON: exceeded max depth");
    return j;
  } catch (const Json::exception& e) {
    // "[json.exception.parse_error.101] parse error at ...": keep the readable
    // part, without the excerpt of the body, which may hold a password and
    // ends up in log lines. Number overflow ("1e400") lands here too.
    std::string_view what = e.what();
    if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
    if (auto excerpt = what.find("; last read:"); excerpt != std::string_view::npos) what = what.substr(0, excerpt);
    return Fail("invalid JSON: " + std::string(what));
  }
}

void Context::Write(int code, std::string body) {
  Status(code);
  res_.body() = std::move(body);
  written_ = true;
}

void Context::String(int code, std::string_view content_type, std::string body) {
  SetHeader("Content-Type", content_type);
  Write(code, std::move(body));
}

void Context::Next() {
  ++index_;
  while (chain_ && index_ < static_cast<int>(chain_->size())) {
    (*chain_)[static_cast<size_t>(index_)](*this);
    ++index_;
  }
}

}  // namespace pos::router
