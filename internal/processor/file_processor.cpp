#include "internal/processor/file_processor.hpp"

#include "internal/logger/logger.hpp"
#include "internal/mappers/file_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/util/strings.hpp"
#include "internal/util/text.hpp"
#include "internal/util/uuid.hpp"

namespace pos::processor {
namespace {

constexpr std::string_view kDefaultMimeType = "application/octet-stream";

std::vector<models::FileResponse> ToResponses(const std::vector<entities::File>& rows) {
  std::vector<models::FileResponse> out;
  out.reserve(rows.size());
  for (const auto& f : rows) out.push_back(mappers::FileEntityToResponse(f));
  return out;
}

}  // namespace

std::shared_ptr<FileProcessorImpl> NewFileProcessorImpl(std::shared_ptr<const repository::FileRepository> files,
                                                        std::shared_ptr<const client::FileClient> client,
                                                        std::shared_ptr<const db::TxManager> tx) {
  return std::make_shared<FileProcessorImpl>(std::move(files), std::move(client), std::move(tx));
}

// Drops characters and keeps the rest in order: for organization ID, "my photo.png" gives
// "/public/ID_myphoto.png". A name of blanks alone still yields the prefix with its underscore.
std::string ObjectName(const UUID& organization_id, std::string_view client_name) {
  std::string name;
  name.reserve(client_name.size());
  for (char c : client_name) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would compare as a control
    // character; as unsigned it is 195 and stays in the name.
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ' || u < 0x20 || u == 0x7f) continue;
    name.push_back(c);
  }
  return util::Cat({"/public/", util::ToString(organization_id), "_", name});
}

// Example: "/public/a_b.png" with 5 gives "/public/a_b_5.png". Keeping the extension last means
// the renamed object still ends like the client's file.
std::string RetryName(std::string_view name, std::int64_t unix_nanos) {
  const auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  // A dot before the last slash belongs to a directory: "/pub.lic/file" with 5 must become
  // "/pub.lic/file_5", not be split inside "pub.lic".
  if (dot != std::string_view::npos && slash != std::string_view::npos && dot < slash) dot = std::string_view::npos;
  const std::string_view rest = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  return util::Cat({rest, "_", std::to_string(unix_nanos), ext});
}

// The final name is claimed in the database before the put: the claim is a
// lock on the name held by the upload's unit of work until its row is
// committed, so an upload that meets another of the same name (on any
// instance) moves on to a name of its own instead of writing the same key.
Result<bool> FileProcessorImpl::claimName(const Context& ctx, const std::string& name) const {
  auto held = db::TryLockValue(ctx, db::ValueKey("files.file_name", {name}));
  if (!held) return Fail(held.error());
  if (!*held) return false;
  auto taken = fileRepo_->ExistsByFileName(ctx, name);
  if (!taken) return Fail(taken.error());
  return !*taken;
}

Result<models::FileResponse> FileProcessorImpl::UploadFile(const Context& ctx, const models::UploadedFile* file,
                                                           const models::UploadFileRequest& req,
                                                           const UUID& organization_id, const UUID& user_id) const {
  if (!file) return Fail("file is required");
  if (file->size == 0) return Fail("file cannot be empty");
  if (file->size > kMaxFileSize) return Fail("file size exceeds maximum limit of 10MB");
  if (!entities::IsFileType(req.file_type)) return Fail("invalid file type: " + req.file_type);

  std::optional<std::string> put;  // the name of the object once it is in the store
  auto uploaded = txManager_->WithLockedValues<models::FileResponse>(
      ctx, {}, [&](const Context& tx) -> Result<models::FileResponse> {
        std::string name = ObjectName(organization_id, file->file_name);
        for (;;) {
          auto claimed = claimName(tx, name);
          if (!claimed) return Fail(claimed.error().Wrap("failed to check filename uniqueness"));
          if (*claimed) break;
          name = RetryName(name, Now().time_since_epoch().count());
        }

        const std::string mime = file->content_type.empty() ? std::string(kDefaultMimeType) : file->content_type;
        if (!fileClient_) return Fail("failed to upload file to storage: no object store client");
        // What the row or the store cannot hold is refused before anything is put.
        if (util::Utf8Length(name) > entities::kFileNameMaxLength ||
            util::Utf8Length(file->file_name) > entities::kFileNameMaxLength ||
            util::Utf8Length(fileClient_->ObjectURL(name)) > entities::kFileURLMaxLength ||
            !client::KeySegmentFits(name)) {
          return Fail("file name too long");
        }
        if (util::Utf8Length(mime) > entities::kMimeTypeMaxLength) return Fail("mime type too long");
        auto url = fileClient_->UploadFile(tx, name, file->content, mime);
        if (!url) return Fail(url.error().Wrap("failed to upload file to storage"));
        put = name;

        entities::File row;
        row.OrganizationID = organization_id;
        row.UserID = user_id;
        row.FileName = name;
        row.UploadPath = name;
        row.OriginalName = file->file_name;
        row.FileURL = *url;
        row.FileSize = file->size;
        row.MimeType = mime;
        row.FileType = req.file_type;
        row.IsPublic = req.is_public.value_or(true);  // false is stored as the column default, true
        if (auto st = fileRepo_->Create(tx, row); !st) return Fail(st.error().Wrap("failed to save file metadata"));
        return mappers::FileEntityToResponse(row);
      });
  // No public object may outlive its missing row (an insert or a commit that failed).
  if (!uploaded && put) {
    if (auto removed = fileClient_->DeleteFile(ctx, *put); !removed) {
      logger::Stdout(util::Cat({"Warning: failed to delete object ", *put, " after its row was refused: ",
                                removed.error().message()}));
    }
  }
  return uploaded;
}

Result<entities::File> FileProcessorImpl::ownFile(const Context& ctx, const UUID& id) const {
  // Another organization's file reads as no file at all.
  return OwnedBy(fileRepo_->GetByID(ctx, id), CallerOrganization(ctx), "failed to get file");
}

Result<models::FileResponse> FileProcessorImpl::GetFileByID(const Context& ctx, const UUID& id) const {
  auto file = ownFile(ctx, id);
  if (!file) return Fail(file.error());
  return mappers::FileEntityToResponse(*file);
}

Result<models::FileResponse> FileProcessorImpl::UpdateFile(const Context& ctx, const UUID& id,
                                                           const models::UpdateFileRequest& req) const {
  // Update below is given the id but no organization, so this check is what keeps the change
  // inside the caller's own files.
  auto file = ownFile(ctx, id);
  if (!file) return Fail(file.error());
  db::Filters sets;
  // An absent field adds no entry, which leaves its column out of the update. A present false
  // still counts as given, because the test is on the optional and not on its value.
  if (req.is_public) sets.emplace_back("is_public", db::ToParam(*req.is_public));
  if (req.metadata) sets.emplace_back("metadata", db::ToParam(*req.metadata));
  if (auto st = fileRepo_->Update(ctx, id, sets); !st) return Fail(st.error().Wrap("failed to update file"));
  // Read again because the copy in file predates the update.
  auto saved = fileRepo_->GetByID(ctx, id);
  if (!saved) return Fail(saved.error().Wrap("failed to update file"));
  return mappers::FileEntityToResponse(*saved);
}

Result<std::vector<models::FileResponse>> FileProcessorImpl::GetFileByOrganizationID(
    const Context& ctx, const UUID& organization_id) const {
  auto rows = fileRepo_->GetByOrganizationID(ctx, organization_id);
  if (!rows) return Fail(rows.error().Wrap("failed to get files by organization"));
  return ToResponses(*rows);
}

Result<std::vector<models::FileResponse>> FileProcessorImpl::GetFileByUserID(const Context& ctx,
                                                                            const UUID& user_id) const {
  auto rows = fileRepo_->GetByUserID(ctx, user_id);
  if (!rows) return Fail(rows.error().Wrap("failed to get files by user"));
  return ToResponses(*rows);
}

}  // namespace pos::processor
