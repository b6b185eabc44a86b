#include "internal/router/http_context.hpp"

#include <boost/url/encoding_opts.hpp>
#include <boost/url/pct_string_view.hpp>

#include "internal/util/json_read.hpp"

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

// Containers nested deeper than this (the body itself counts as one) make the
// body unreadable: later steps copy, encode and walk values recursively, and a
// few thousand levels take a worker's whole stack.
constexpr std::size_t kMaxNesting = 64;

}  // namespace

Result<Json> Context::BodyJSON() const {
  const std::string& b = req_.body();
  if (b.empty()) return Fail("EOF");
  // A NUL would be stored cut short or refused by the database.
  auto j = util::ReadJson(b, {.max_depth = kMaxNesting, .refuse_nul = true});
  if (!j) return Fail("invalid JSON: " + j.error().message());
  return std::move(*j);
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
