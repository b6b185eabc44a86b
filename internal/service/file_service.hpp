/*
 * Declares the file operations as an interface and a final implementation that forwards to a
 * shared processor. Single-file operations return one contract body and the two lookups by owner
 * return a vector, each inside a Result that may hold an error instead. The service stores only
 * the processor pointer, so calls do not depend on one another through it.
 */
#pragma once
// File requests to internal records and back.
#include <memory>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/contract/file_contract.hpp"
#include "internal/processor/file_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class FileService {
 public:
  // Lets an implementation be destroyed correctly through a FileService pointer.
  virtual ~FileService() = default;
  // file and req may be null.
  virtual Result<contract::FileResponse> UploadFile(const Context& ctx, const models::UploadedFile* file,
                                                    const contract::UploadFileRequest* req,
                                                    const UUID& organization_id, const UUID& user_id) const = 0;
  // A nil id is answered with an error by the implementation, without a call to the processor.
  virtual Result<contract::FileResponse> GetFileByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<contract::FileResponse> UpdateFile(const Context& ctx, const UUID& id,
                                                    const contract::UpdateFileRequest& req) const = 0;
  // Returns a plain vector with no page or limit, so the caller receives all the rows the
  // processor gives.
  virtual Result<std::vector<contract::FileResponse>> GetFileByOrganizationID(const Context& ctx,
                                                                              const UUID& organization_id) const = 0;
  virtual Result<std::vector<contract::FileResponse>> GetFileByUserID(const Context& ctx,
                                                                      const UUID& user_id) const = 0;
};

class FileServiceImpl final : public FileService {
 public:
  // Takes the pointer by value and moves it in, which avoids a second reference count change.
  explicit FileServiceImpl(std::shared_ptr<const processor::FileProcessor> processor)
      : fileProcessor_(std::move(processor)) {}

  Result<contract::FileResponse> UploadFile(const Context& ctx, const models::UploadedFile* file,
                                            const contract::UploadFileRequest* req, const UUID& organization_id,
                                            const UUID& user_id) const override;
  Result<contract::FileResponse> GetFileByID(const Context& ctx, const UUID& id) const override;
  Result<contract::FileResponse> UpdateFile(const Context& ctx, const UUID& id,
                                            const contract::UpdateFileRequest& req) const override;
  Result<std::vector<contract::FileResponse>> GetFileByOrganizationID(const Context& ctx,
                                                                      const UUID& organization_id) const override;
  Result<std::vector<contract::FileResponse>> GetFileByUserID(const Context& ctx, const UUID& user_id) const override;

 private:
  // Must be non-null, as the operations call through it once their own checks pass.
  std::shared_ptr<const processor::FileProcessor> fileProcessor_;
};

std::shared_ptr<FileServiceImpl> NewFileService(std::shared_ptr<const processor::FileProcessor> processor);

}  // namespace pos::service
