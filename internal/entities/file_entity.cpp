/*
 * Checks file kinds and maps file records to their columns; the two are independent, so inserting
 * a record does not check its FileType.
 */
#include "internal/entities/file_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

bool IsFileType(std::string_view t) {
  // An empty string matches none of the kinds and gives false.
  return t == kFileTypeImage || t == kFileTypeDocument || t == kFileTypeVideo || t == kFileTypeAudio ||
         t == kFileTypeArchive || t == kFileTypeOther;
}

// No creation hook: the id comes from the database default.
const db::Table<File>& File::Table() {
  using F = File;
  // The expression default on id makes Insert leave a nil id out and read the generated one back
  // through RETURNING. An insert with IsPublic false stores true, since false is the zero value.
  static const db::Table<F> t{
      "files",
      {
          db::Col("id", &F::ID, db::Expression()),
          db::Col("organization_id", &F::OrganizationID),
          db::Col("user_id", &F::UserID),
          db::Col("file_name", &F::FileName),
          db::Col("original_name", &F::OriginalName),
          db::Col("file_url", &F::FileURL),
          db::Col("file_size", &F::FileSize),
          db::Col("mime_type", &F::MimeType),
          db::Col("file_type", &F::FileType),
          db::Col("upload_path", &F::UploadPath),
          db::Col("is_public", &F::IsPublic, db::Literal("true")),
          db::Col("metadata", &F::Metadata),
          db::CreatedAt("created_at", &F::CreatedAt),
          db::UpdatedAt("updated_at", &F::UpdatedAt),
      },
      {},
  };
  return t;
}

}  // namespace pos::entities
