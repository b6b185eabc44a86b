#pragma once
// An uploaded file: the object in the store and who put it there.
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

inline constexpr std::string_view kFileTypeImage = "image";
inline constexpr std::string_view kFileTypeDocument = "document";
inline constexpr std::string_view kFileTypeVideo = "video";
inline constexpr std::string_view kFileTypeAudio = "audio";
inline constexpr std::string_view kFileTypeArchive = "archive";
inline constexpr std::string_view kFileTypeOther = "other";

// Column widths, in characters.
inline constexpr std::size_t kFileNameMaxLength = 255;  // file_name, original_name
inline constexpr std::size_t kFileURLMaxLength = 500;
inline constexpr std::size_t kMimeTypeMaxLength = 100;

// Exactly one of the six kinds (case matters).
bool IsFileType(std::string_view t);

struct File {
  UUID ID{};
  UUID OrganizationID{};
  UUID UserID{};
  std::string FileName;  // the object name, "/public/..."
  std::string OriginalName;
  std::string FileURL;
  std::int64_t FileSize = 0;
  std::string MimeType;
  std::string FileType;
  std::string UploadPath;
  bool IsPublic = false;
  entities::Metadata Metadata;  // value null: no map (stored as NULL)
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view TableName() { return "files"; }
  static const db::Table<File>& Table();
};

}  // namespace pos::entities
