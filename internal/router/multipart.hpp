#pragma once
// multipart/form-data request bodies (file uploads). The reader walks the parts
// of a body already in memory and hands out views into it, so a part's bytes
// are never copied; views live as long as the request.
//
//   auto form = router::ParseMultipartForm(c);            // Result<MultipartForm>
//   auto file = form ? router::FormFile(*form, "file") : Fail(form.error());
//   std::optional<std::string> type = form->Value("file_type");
//
// Failures (their texts are meant for answers):
//   "request Content-Type isn't multipart/form-data", "no multipart boundary param in
//   Content-Type", "multipart: invalid boundary", "multipart: message too large",
//   "multipart: too many parts", "multipart: part too large", "multipart: part header
//   too large", "multipart: no opening boundary", "multipart: malformed part header", "malformed
//   MIME header" (a control character in a part header or in a part's decoded
//   file name; a tab only inside a value),
//   "multipart: unexpected end of body", and "http: no such file" from FormFile.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/util/error.hpp"

namespace pos::router {

class Context;

struct MultipartLimits {
  std::size_t max_body = 32 * 1024 * 1024;  // the whole body
  std::size_t max_part = 32 * 1024 * 1024;  // the content of one part
  std::size_t max_parts = 1000;
  std::size_t max_part_header = 16 * 1024;  // the header block of one part
};

struct MultipartPart {
  std::string field_name;    // name= of a form-data Content-Disposition; "" otherwise
  std::string file_name;     // last path element of filename=; "" for a plain field
  std::string content_type;  // the part's own Content-Type; "" when it has none
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string_view data;     // the content, CR/LF inside kept byte for byte

  bool IsFile() const { return !file_name.empty(); }
  std::size_t Size() const { return data.size(); }
  // Case-insensitive; "" when absent.
  std::string_view Header(std::string_view name) const;
};

class MultipartReader {
 public:
  // content_type is the request's Content-Type header; the boundary may be quoted.
  static Result<MultipartReader> New(std::string_view content_type, std::string_view body,
                                     MultipartLimits limits = {});

  // The next part, or nullopt after the closing delimiter. After a failure the
  // reader stays failed.
  Result<std::optional<MultipartPart>> Next();

 private:
  MultipartReader(std::string_view body, std::string delimiter, MultipartLimits limits)
      : body_(body), delimiter_(std::move(delimiter)), limits_(limits) {}

  // Position just past a delimiter line starting at `at`, or npos when what
  // sits there is not a delimiter line; sets closing_ for "--boundary--".
  std::size_t DelimiterLineEnd(std::size_t at);
  std::unexpected<Error> Failed(std::string message);

  std::string_view body_;
  std::string delimiter_;  // "--" + boundary
  std::string_view nl_ = "\r\n";
  MultipartLimits limits_;
  std::size_t pos_ = 0;
  std::size_t parts_ = 0;
  bool started_ = false;
  bool closing_ = false;
  bool done_ = false;
  std::optional<Error> failure_;
};

// Plain fields as texts and file parts as parts, in body order. Parts without a
// form-data name are skipped.
struct MultipartForm {
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<MultipartPart> files;

  // The first value of the field; nullopt when absent.
  std::optional<std::string> Value(std::string_view name) const;
  // The first file part of the field; nullptr when none.
  const MultipartPart* File(std::string_view name) const;
};

Result<MultipartForm> ReadMultipartForm(std::string_view content_type, std::string_view body,
                                        MultipartLimits limits = {});
// The request's body and Content-Type.
Result<MultipartForm> ParseMultipartForm(const Context& c, MultipartLimits limits = {});
// The first file part of the field, or "http: no such file".
Result<MultipartPart> FormFile(const MultipartForm& form, std::string_view name);

}  // namespace pos::router
