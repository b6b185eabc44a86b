#pragma once
// File conversions between rows, internal records and HTTP bodies.
#include "internal/contract/file_contract.hpp"
#include "internal/entities/file_entity.hpp"
#include "internal/models/file_model.hpp"

namespace pos::mappers {

models::FileResponse FileEntityToResponse(const entities::File& file);
contract::FileResponse FileModelToContract(const models::FileResponse& file);
models::UploadFileRequest UploadFileRequestToModel(const contract::UploadFileRequest& req);
models::UpdateFileRequest UpdateFileRequestToModel(const contract::UpdateFileRequest& req);

}  // namespace pos::mappers
