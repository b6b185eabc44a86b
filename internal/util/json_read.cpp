/*
 * Parses JSON text into an ordered value while enforcing limits on nesting depth and NUL
 * characters. The parser reports each token to a builder, which writes it straight into its final
 * place in the tree and keeps pointers to the containers still open. A callback that returns false
 * stops the parse, and the reason it stored becomes the error of ReadJson.
 */
#include "internal/util/json_read.hpp"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pos::util {

namespace {

using Json = nlohmann::ordered_json;

// Builds the value as the parser reads it: keys are appended, and repeated
// ones merged with a hash map when their object ends.
class Builder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit Builder(const JsonReadLimits& limits) : limits_(limits) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool v) { return Put(v); }
  bool number_integer(number_integer_t v) { return Put(v); }
  bool number_unsigned(number_unsigned_t v) { return Put(v); }
  bool number_float(number_float_t v, const string_t&) { return Put(v); }
  // The check must come before the move, since Put empties the string.
  bool string(string_t& v) { return Text(v) && Put(std::move(v)); }
  bool binary(binary_t&) { return false; }  // JSON text has none
  bool start_object(std::size_t) { return Open(Json::value_t::object); }
  // The key is appended without looking for an earlier equal one, which would make large objects
  // quadratic. A null holds the place until the value arrives through slot_, which stays valid
  // because the object gets no further key before then.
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
    // part, without the excerpt of the text. Number overflow ("1e400") lands
    // here too.
    std::string_view what = e.what();
    // Dropping the "[json.exception...] " tag leaves a message that starts with the position of
    // the error.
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
    if (!limits_.refuse_nul || s.find('\0') == string_t::npos) return true;
    failure_ = "NUL character in text";
    return false;
  }

  // Puts a value at the root, at the end of the open array or in the slot of the last key, and
  // returns its address so that Open can go on filling it.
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
    // A limit of 0 means none. With a limit of 2, "[[1]]" passes and "[[[" fails at the third
    // bracket, before anything is placed.
    if (limits_.max_depth != 0 && open_.size() >= limits_.max_depth) {
      failure_ = "exceeded max depth";
      return false;
    }
    // Only open containers are held: each is the last element of its parent,
    // which takes nothing else until it closes.
    open_.push_back(Place(Json(type)));
    return true;
  }

  // A repeated key keeps its first position and takes its last value: a:1, b:2, a:3 becomes a:3,
  // b:2. Objects without repeats are left untouched.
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
        // The key is copied, not moved, because the map holds views into the keys of items.
        merged.emplace_back(k, std::move(v));
      } else {
        merged[it->second].second = std::move(v);
      }
    }
    items = std::move(merged);
  }

  JsonReadLimits limits_;
  Json root_;
  std::vector<Json*> open_;
  Json* slot_ = nullptr;
  std::string failure_;
};

}  // namespace

Result<nlohmann::ordered_json> ReadJson(std::string_view text, const JsonReadLimits& limits) {
  Builder builder(limits);
  if (!Json::sax_parse(text, &builder)) return Fail(builder.Failure());
  // Value() gives a reference, so without the move the whole tree would be copied.
  return std::move(builder.Value());
}

}  // namespace pos::util
