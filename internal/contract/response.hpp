#pragma once
// The answer bodies every domain shares. Members are written in the order the
// clients expect them.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pos::contract {

using Json = nlohmann::ordered_json;

class ResponseError {
 public:
  ResponseError() = default;
  ResponseError(std::string code, std::string entity, std::string cause)
      : code_(std::move(code)), entity_(std::move(entity)), cause_(std::move(cause)) {}

  const std::string& GetCode() const { return code_; }
  const std::string& GetEntity() const { return entity_; }
  const std::string& GetCause() const { return cause_; }
  std::string Error() const { return code_ + ": " + entity_ + ": " + cause_; }
  Json ToJson() const { return Json{{"code", code_}, {"entity", entity_}, {"cause", cause_}}; }

 private:
  std::string code_;
  std::string entity_;
  std::string cause_;
};

inline ResponseError NewResponseError(std::string code, std::string entity, std::string cause) {
  return ResponseError(std::move(code), std::move(entity), std::move(cause));
}

class Response {
 public:
  Response() = default;
  Response(bool success, Json data, std::optional<std::vector<ResponseError>> errors)
      : success_(success), data_(std::move(data)), errors_(std::move(errors)) {}

  bool GetSuccess() const { return success_; }
  const Json& GetData() const { return data_; }
  const std::vector<ResponseError>& GetErrors() const;
  bool HasErrors() const { return errors_ && !errors_->empty(); }
  // data is null when unset; errors is null when there are none.
  Json ToJson() const;

 private:
  bool success_ = false;
  Json data_;
  std::optional<std::vector<ResponseError>> errors_;
};

inline Response BuildSuccessResponse(Json data) { return Response(true, std::move(data), std::nullopt); }
inline Response BuildErrorResponse(std::vector<ResponseError> errors) {
  return Response(false, Json(), std::move(errors));
}
// The common one-error failure envelope.
inline Response BuildErrorResponse(std::string code, std::string entity, std::string cause) {
  return BuildErrorResponse({NewResponseError(std::move(code), std::move(entity), std::move(cause))});
}

// The second error body; details is left out when empty.
struct ErrorResponse {
  std::string error;
  std::string message;
  Json details = Json::object();
  int code = 0;
  Json ToJson() const;
};

// 503 when the database cannot be asked: no database text goes to the client.
inline ErrorResponse ServiceUnavailable() {
  return ErrorResponse{"service_unavailable", "Service temporarily unavailable", Json::object(), 503};
}

// A plain success body; data is left out when empty.
struct SuccessResponse {
  std::string message;
  Json data;
  Json ToJson() const;
};

// JSON map members (metadata, permissions) are written in byte order of their
// keys, at every depth, as a map encoder writes them; the database hands jsonb
// back in its own order.
Json SortedKeys(const Json& v);

// An object member that answers leave out when it is absent or empty.
void PutObjectUnlessEmpty(Json& j, const char* key, const Json& obj);

// A list answer: the rows under `key`, the four paging numbers flat beside them.
template <class Row>
Json FlatList(const char* key, const std::vector<Row>& rows, std::int64_t total_count, std::int64_t page,
              std::int64_t limit, std::int64_t total_pages) {
  Json list = Json::array();
  for (const auto& r : rows) list.push_back(r.ToJson());
  return Json{{key, std::move(list)},
              {"total_count", total_count},
              {"page", page},
              {"limit", limit},
              {"total_pages", total_pages}};
}

// The rows of one page and the four paging numbers, written flat.
template <class Row>
struct FlatPage {
  std::vector<Row> rows;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;

  Json ToJson(const char* key) const { return FlatList(key, rows, total_count, page, limit, total_pages); }
};

struct PaginationResponse {
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;
  Json ToJson() const {
    return Json{{"total_count", total_count}, {"page", page}, {"limit", limit}, {"total_pages", total_pages}};
  }
};

struct Pagination {
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_count = 0;
  std::int64_t total_pages = 0;
  Json ToJson() const {
    return Json{{"page", page}, {"limit", limit}, {"total_count", total_count}, {"total_pages", total_pages}};
  }
};

// A paged list of any record type, already turned into JSON rows.
struct PaginatedResponse {
  Json data = Json::array();
  Pagination pagination;
  Json ToJson() const { return Json{{"data", data}, {"pagination", pagination.ToJson()}}; }
};

}  // namespace pos::contract
