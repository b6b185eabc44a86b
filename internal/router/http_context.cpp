#include "internal/router/http_context.hpp"

#include <boost/url/params_view.hpp>
#include <boost/url/parse_query.hpp>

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

std::optional<std::string> Context::Query(std::string_view key) const {
  if (!query_) {
    query_.emplace();
    if (!raw_query_.empty()) {
      // A query that does not parse reads as empty, as a lenient server would.
      if (auto parsed = boost::urls::parse_query(raw_query_)) {
        boost::urls::params_view params = *parsed;
        for (auto p : params) query_->emplace_back(p.key, p.has_value ? std::string(p.value) : std::string());
      }
    }
  }
  for (const auto& [k, v] : *query_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::string Context::DefaultQuery(std::string_view key, std::string_view fallback) const {
  auto v = Query(key);
  return v ? *v : std::string(fallback);
}

Result<Json> Context::BodyJSON() const {
  const std::string& b = req_.body();
  if (b.empty()) return Fail("EOF");
  Json j = Json::parse(b, nullptr, false);
  if (j.is_discarded()) return Fail("invalid character in JSON body");
  return j;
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
