#pragma once
// HTTP bodies of the file routes.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.hpp"
#include "internal/db/params.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/error.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

// Filled from the multipart form, never from JSON.
struct UploadFileRequest {
  std::string file_type;
  std::optional<bool> is_public;
  std::optional<Json> metadata;  // the upload route never fills it
};

// Absent or null members change nothing.
struct UpdateFileRequest {
  std::optional<bool> is_public;
  std::optional<db::JsonMap> metadata;  // an object when given

  static const router::JsonRecord<UpdateFileRequest>& JsonFields();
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
  Json metadata;  // left out when null or empty
  Time created_at{};
  Time updated_at{};

  Json ToJson() const;
};

struct ListFilesResponse {
  std::vector<FileResponse> files;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;

  Json ToJson() const;
};

}  // namespace pos::contract
