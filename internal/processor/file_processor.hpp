#pragma once
// Uploads into the object store and the rows that record them. An upload's
// row and its claim on the object name are one unit of work around the put.
#include <memory>
#include <vector>

#include "internal/client/file_client.hpp"
#include "internal/db/transaction.hpp"
#include "internal/models/file_model.hpp"
#include "internal/repository/file_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

inline constexpr std::int64_t kMaxFileSize = 10 * 1024 * 1024;  // 10485760 bytes, itself allowed

class FileProcessor {
 public:
  virtual ~FileProcessor() = default;
  // file may be null ("file is required").
  virtual Result<models::FileResponse> UploadFile(const Context& ctx, const models::UploadedFile* file,
                                                  const models::UploadFileRequest& req, const UUID& organization_id,
                                                  const UUID& user_id) const = 0;
  // By id within the caller's organization (from the context).
  virtual Result<models::FileResponse> GetFileByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<models::FileResponse> UpdateFile(const Context& ctx, const UUID& id,
                                                  const models::UpdateFileRequest& req) const = 0;
  virtual Result<std::vector<models::FileResponse>> GetFileByOrganizationID(const Context& ctx,
                                                                            const UUID& organization_id) const = 0;
  virtual Result<std::vector<models::FileResponse>> GetFileByUserID(const Context& ctx, const UUID& user_id) const = 0;
};

class FileProcessorImpl final : public FileProcessor {
 public:
  // client may be null when the store could not be set up: uploads then fail at the put.
  FileProcessorImpl(std::shared_ptr<const repository::FileRepository> files,
                    std::shared_ptr<const client::FileClient> client, std::shared_ptr<const db::TxManager> tx)
      : fileRepo_(std::move(files)), fileClient_(std::move(client)), txManager_(std::move(tx)) {}

  Result<models::FileResponse> UploadFile(const Context& ctx, const models::UploadedFile* file,
                                          const models::UploadFileRequest& req, const UUID& organization_id,
                                          const UUID& user_id) const override;
  Result<models::FileResponse> GetFileByID(const Context& ctx, const UUID& id) const override;
  Result<models::FileResponse> UpdateFile(const Context& ctx, const UUID& id,
                                          const models::UpdateFileRequest& req) const override;
  Result<std::vector<models::FileResponse>> GetFileByOrganizationID(const Context& ctx,
                                                                    const UUID& organization_id) const override;
  Result<std::vector<models::FileResponse>> GetFileByUserID(const Context& ctx, const UUID& user_id) const override;

 private:
  Result<entities::File> ownFile(const Context& ctx, const UUID& id) const;
  // True when the name is now this unit of work's: no row has it and no other
  // upload is claiming it.
  Result<bool> claimName(const Context& ctx, const std::string& name) const;

  std::shared_ptr<const repository::FileRepository> fileRepo_;
  std::shared_ptr<const client::FileClient> fileClient_;
  std::shared_ptr<const db::TxManager> txManager_;
};

std::shared_ptr<FileProcessorImpl> NewFileProcessorImpl(std::shared_ptr<const repository::FileRepository> files,
                                                        std::shared_ptr<const client::FileClient> client,
                                                        std::shared_ptr<const db::TxManager> tx);

// "/public/<organization id>_<name>": the client's name without blanks and
// control characters.
std::string ObjectName(const UUID& organization_id, std::string_view client_name);

// The name made again after a clash: "<rest>_<nanoseconds><extension>", the
// extension taken from the last "." after the last "/".
std::string RetryName(std::string_view name, std::int64_t unix_nanos);

}  // namespace pos::processor
