#include "internal/router/http_context.hpp"

#include <boost/url/encoding_opts.hpp>
#include <boost/url/pct_string_view.hpp>

#include <unordered_map>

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

std::optional<std::string> Context::Query(std::string_view key) const {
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
  for (const auto& [k, v] : *query_) {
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

// Builds the body's value as the parser reads it, in time linear in its size:
// the library's own builder looks a new key up among every key of its object
// read so far. Duplicate keys are merged when their object ends, the last
// value at the first one's place, as the library does. Nesting past
// kMaxNesting and a NUL in any text stop the read before anything deeper or
// cut short is kept.
class BodyReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return Put(nullptr); }
  bool boolean(bool v) { return Put(v); }
  bool number_integer(number_integer_t v) { return Put(v); }
  bool number_unsigned(number_unsigned_t v) { return Put(v); }
  bool number_float(number_float_t v, const string_t&) { return Put(v); }
  bool string(string_t& v) { return Text(v) && Put(std::move(v)); }
  bool binary(binary_t&) { return false; }  // JSON text has none
  bool start_object(std::size_t) { return Open(Json::value_t::object); }
  bool key(string_t& k) {
    if (!Text(k)) return false;
    auto& items = Items(*open_.back());
    items.emplace_back(std::move(k), nullptr);
    slot_ = &items.back().second;
    return true;
  }
  bool end_object() {
    MergeDuplicates(Items(*open_.back()));
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return Open(Json::value_t::array); }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // "[json.exception.parse_error.101] parse error at ...": keep the readable
    // part, without the excerpt of the body, which may hold a password and
    // ends up in log lines. Number overflow ("1e400") lands here too.
    std::string_view what = e.what();
    if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
    if (auto excerpt = what.find("; last read:"); excerpt != std::string_view::npos) what = what.substr(0, excerpt);
    failure_ = what;
    return false;
  }

  Json& Value() { return root_; }
  const std::string& Failure() const { return failure_; }

 private:
  using Items_t = Json::object_t::Container;
  static Items_t& Items(Json& object) { return *object.get_ptr<Json::object_t*>(); }

  bool Text(const string_t& s) {
    if (s.find('\0') == string_t::npos) return true;
    failure_ = "NUL character in text";
    return false;
  }

  Json* Place(Json&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& items = *parent.get_ptr<Json::array_t*>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  template <class V>
  bool Put(V&& v) {
    Place(Json(std::forward<V>(v)));
    return true;
  }
  bool Open(Json::value_t type) {
    if (open_.size() >= kMaxNesting) {
      failure_ = "exceeded max depth";
      return false;
    }
    // Only open containers are held: each is the last element of its parent,
    // which takes nothing else until it closes.
    open_.push_back(Place(Json(type)));
    return true;
  }

  static void MergeDuplicates(Items_t& items) {
    if (items.size() < 2) return;
    std::unordered_map<std::string_view, std::size_t> at;
    at.reserve(items.size());
    bool duplicates = false;
    for (std::size_t i = 0; i < items.size() && !duplicates; ++i) duplicates = !at.emplace(items[i].first, i).second;
    if (!duplicates) return;
    Items_t merged;
    at.clear();
    for (auto& [k, v] : items) {
      if (auto [it, fresh] = at.emplace(k, merged.size()); fresh) {
        merged.emplace_back(k, std::move(v));
      } else {
        merged[it->second].second = std::move(v);
      }
    }
    items = std::move(merged);
  }

  Json root_;
  std::vector<Json*> open_;
  Json* slot_ = nullptr;
  std::string failure_;
};

}  // namespace

Result<Json> Context::BodyJSON() const {
  const std::string& b = req_.body();
  if (b.empty()) return Fail("EOF");
  BodyReader reader;
  if (!Json::sax_parse(b, &reader)) return Fail("invalid JSON: " + reader.Failure());
  return std::move(reader.Value());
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
