#pragma once
// File records between the file service and its processor.
#include <boost/uuid/uuid.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/util/time.hpp"

namespace pos::models {

using Json = nlohmann::ordered_json;

// One uploaded part, its content a view into the request body.
struct UploadedFile {
  std::string file_name;     // as the client named it, without any directory part
  std::string content_type;  // the part's own Content-Type, "" when none
  std::int64_t size = 0;
  std::string_view content;
};

struct UploadFileRequest {
  std::string file_type;
  std::optional<bool> is_public;
};

struct UpdateFileRequest {
  std::optional<bool> is_public;
  std::optional<Json> metadata;
};

struct FileResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  boost::uuids::uuid user_id{};
  std::string file_name;
  std::string original_name;
  std::string file_url;
  std::int64_t file_size = 0;
  std::string mime_type;
  std::string file_type;
  std::string upload_path;
  bool is_public = false;
  Json metadata;
  Time created_at{};
  Time updated_at{};
};

}  // namespace pos::models
