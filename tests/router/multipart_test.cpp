// multipart/form-data bodies built by hand, and one upload through the server.
#include <gtest/gtest.h>

#include "internal/middleware/middleware.hpp"
#include "internal/router/multipart.hpp"
#include "tests/support/test_server.hpp"

namespace pos::router {
namespace {

// The tests pass this value to the reader while Body writes the same boundary into the bytes. The
// two must agree, otherwise the reader finds no opening delimiter.
constexpr std::string_view kType = "multipart/form-data; boundary=XyZ42";

// Every byte value, with delimiter look-alikes and line breaks in the middle.
std::string BinaryPayload() {
  std::string s;
  // One round adds 256 + 8 + 10 + 9 + 1 = 284 bytes, so the payload is 852 bytes long. Repeating
  // it puts a look-alike directly before a fresh run of byte values as well as after one.
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    s += "\r\n--XyZ4";   // a delimiter cut short
    s += "\r\n--XyZ42x";  // the delimiter followed by more text
    // A bare line feed comes before this full delimiter and a lone CR follows it. In a body with
    // CRLF line ends it must stay content.
    s += "\n--XyZ42\r";
    // Added with push_back because appending the literal "\0" would stop at its first byte and add
    // nothing.
    s.push_back('\0');
  }
  return s;
}

// --XyZ42 CRLF headers CRLF CRLF content CRLF ... --XyZ42--
std::string Body(const std::vector<std::pair<std::string, std::string>>& parts, std::string_view boundary = "XyZ42") {
  // With an empty list the result is just the closing delimiter line. With one part {"H", "v"} it
  // is --XyZ42 CRLF H CRLF CRLF v CRLF --XyZ42-- CRLF.
  std::string b;
  for (const auto& [headers, content] : parts) {
    // The CRLF after the content belongs to the next delimiter, so a reader must hand the content
    // back without it. A part with several headers passes them already joined by CRLF, with none
    // at the end.
    b.append("--").append(boundary).append("\r\n").append(headers).append("\r\n\r\n").append(content).append("\r\n");
  }
  b.append("--").append(boundary).append("--\r\n");
  return b;
}

TEST(Multipart, FieldsAndFilesInBodyOrder) {
  // This content itself ends in CRLF, so the body has two in a row before the delimiter. Just the
  // second may be removed. The line starting with two dashes checks that dashes alone don't end a
  // part.
  const std::string text_file = "line one\r\nline two\r\n\r\n--not the boundary\r\n";
  const std::string binary = BinaryPayload();
  // The parts mix upper and lower case header names, an empty value and a repeated field name.
  // Text before the first delimiter and after the closing one must not turn up in the form.
  const std::string body = "preamble to ignore\r\n" +
                           Body({{"Content-Disposition: form-data; name=\"file_type\"", "image"},
                                 {"Content-Disposition: form-data; name=\"file\"; filename=\"my photo.png\"\r\n"
                                  "Content-Type: image/png",
                                  binary},
                                 {"content-disposition: form-data; name=\"notes\"; filename=\"dir/sub/notes.txt\"",
                                  text_file},
                                 {"Content-Disposition: form-data; name=\"is_public\"", ""},
                                 {"Content-Disposition: form-data; name=\"file_type\"", "second"}}) +
                           "epilogue to ignore";
  auto form = ReadMultipartForm(kType, body);
  ASSERT_TRUE(form) << form.error().message();
  // A part with a file name goes to files and the others to values. Here file_type counts twice,
  // since repeats are kept, and is_public makes three.
  ASSERT_EQ(form->values.size(), 3u);
  EXPECT_EQ(form->Value("file_type"), std::optional<std::string>("image"));  // the first
  // An empty value and an absent field are different answers: an optional holding "" against
  // nullopt.
  EXPECT_EQ(form->Value("is_public"), std::optional<std::string>(""));
  EXPECT_EQ(form->Value("absent"), std::nullopt);
  ASSERT_EQ(form->files.size(), 2u);
  const MultipartPart* file = form->File("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->file_name, "my photo.png");
  EXPECT_EQ(file->content_type, "image/png");
  EXPECT_EQ(file->Size(), binary.size());
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print 852 raw bytes into the log.
  EXPECT_TRUE(file->data == binary);
  const MultipartPart* notes = form->File("notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->file_name, "notes.txt");  // no directories kept
  // A part without its own Content-Type reports an empty string; no default type is filled in.
  EXPECT_EQ(notes->content_type, "");
  EXPECT_EQ(notes->data, text_file);
}

// Each row becomes a body of one part, read with MultipartReader directly, because a form would
// drop the part that has no field name.
TEST(Multipart, HeaderForms) {
  struct Case {
    std::string content_type;
    std::string disposition;
    std::string field, file;
  };
  // A backslash in a quoted value escapes a quote or another backslash and is otherwise kept, so
  // C:\x\y.txt stays whole while C:\\x.txt loses one. Directories are cut at forward slashes,
  // which is why ../../etc/passwd gives passwd. When both forms of the file name are present, the
  // percent-encoded filename* wins. An unterminated quote makes both names empty, yet the part is
  // still delivered.
  const std::vector<Case> cases = {
      {"multipart/form-data; boundary=\"XyZ42\"", "form-data; name=a", "a", ""},
      {"Multipart/Form-Data; charset=utf-8; BOUNDARY=XyZ42", "form-data; name=\"a\"; filename=\"x.bin\"", "a", "x.bin"},
      {std::string(kType), "form-data; name=\"a\"; filename=\"\"", "a", ""},  // empty file name: a plain field
      {std::string(kType), "form-data; name=\"a\"; filename=\"../../etc/passwd\"", "a", "passwd"},
      {std::string(kType), "form-data; name=\"a\"; filename=\"C:\\x\\y.txt\"", "a", "C:\\x\\y.txt"},
      {std::string(kType), "form-data; name=\"a\"; filename=\"C:\\\\x.txt\"", "a", "C:\\x.txt"},
      {std::string(kType), "form-data; name=\"say \\\"hi\\\"\"; filename=\"q.txt\"", "say \"hi\"", "q.txt"},
      {std::string(kType), "form-data; name=\"a\"; filename=\"plain.png\"; filename*=UTF-8''caf%C3%A9.png", "a",
       "caf\xC3\xA9.png"},
      {std::string(kType), "FORM-DATA; NAME=\"a\"", "a", ""},
      {std::string(kType), "attachment; name=\"a\"; filename=\"x.bin\"", "", "x.bin"},  // not form-data: no name
      {std::string(kType), "form-data; name=\"unterminated", "", ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.disposition);
    const std::string body = Body({{"Content-Disposition: " + tc.disposition, "v"}});
    auto reader = MultipartReader::New(tc.content_type, body);
    ASSERT_TRUE(reader) << reader.error().message();
    auto part = reader->Next();
    // Next has two levels of answer: the outer one is false on failure, the inner one is false
    // when there are no more parts. The message tells the two apart.
    ASSERT_TRUE(part && *part) << (part ? "none" : part.error().message());
    EXPECT_EQ((*part)->field_name, tc.field);
    EXPECT_EQ((*part)->file_name, tc.file);
    EXPECT_EQ((*part)->data, "v");
    auto end = reader->Next();
    // After the last part the call still succeeds, and it is the inner value that is empty.
    ASSERT_TRUE(end);
    EXPECT_FALSE(*end);
  }
}

TEST(Multipart, QuotedBoundaryPaddingFoldingAndBareLineFeeds) {
  // The equals sign, space and parentheses force the boundary to be quoted in the Content-Type,
  // and the reader has to use it without the quotes.
  const std::string boundary = "b=1 (x)";
  // Three tolerances in one body: blanks after the delimiter, a header continued on a line that
  // starts with a space, and a closing delimiter with no line break after it.
  std::string body = "--" + boundary + "  \t\r\nContent-Disposition: form-data;\r\n name=\"a\"\r\n\r\nA\r\n--" + boundary +
                     "--";
  auto form = ReadMultipartForm("multipart/form-data; boundary=\"" + boundary + "\"", body);
  ASSERT_TRUE(form) << form.error().message();
  EXPECT_EQ(form->Value("a"), std::optional<std::string>("A"));

  // The first delimiter line ends in a bare line feed, and so do the lines after it. The CRLF
  // inside the value is content and is kept; just the single line feed before the closing
  // delimiter is dropped.
  const std::string lf = "--XyZ42\nContent-Disposition: form-data; name=\"a\"\n\nline\r\nkept\n--XyZ42--\n";
  auto lf_form = ReadMultipartForm(kType, lf);
  ASSERT_TRUE(lf_form) << lf_form.error().message();
  EXPECT_EQ(lf_form->Value("a"), std::optional<std::string>("line\r\nkept"));

  // No parts at all, and parts without a name, are fine.
  auto empty = ReadMultipartForm(kType, "--XyZ42--\r\n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->values.empty() && empty->files.empty());
  // Both parts are well formed but carry no field name, so they appear in neither list and cause
  // no error.
  auto nameless = ReadMultipartForm(kType, Body({{"Content-Type: text/plain", "x"}, {"X-Other: 1", ""}}));
  ASSERT_TRUE(nameless);
  EXPECT_TRUE(nameless->values.empty() && nameless->files.empty());
}

TEST(Multipart, Refusals) {
  // The content is five bytes and the whole body 71: 9 for the delimiter line, 40 for the header,
  // 4 for the blank line, 5 + 2 for the content and 11 for the closing line.
  const std::string one = Body({{"Content-Disposition: form-data; name=\"a\"", "12345"}});
  MultipartLimits small;
  // The 71 bytes of the body are already over this bound before the row adds 64 blanks.
  small.max_body = 64;
  MultipartLimits tiny_part;
  // One byte less than the content "12345", so it pairs with the limit of 5 tried at the end of
  // this test.
  tiny_part.max_part = 4;
  MultipartLimits two_parts;
  two_parts.max_parts = 2;
  MultipartLimits short_headers;
  // The header line used with this limit is 57 bytes long.
  short_headers.max_part_header = 30;
  struct Case {
    std::string name, content_type, body;
    MultipartLimits limits;
    std::string error;
  };
  // A row with {} runs under the default limits. The rows on control characters expect the line
  // ending style to be settled by the body: in a CRLF body a lone LF doesn't start a new header,
  // it stays in the value and is refused, and a lone CR is refused in a LF body. File names are
  // checked after percent decoding, so %00 or %0D%0A can't slip in. The NUL row gives its length,
  // 10, because a string built from the bare literal would end at the NUL.
  const std::vector<Case> cases = {
      {"json type", "application/json", one, {}, "request Content-Type isn't multipart/form-data"},
      {"no type", "", one, {}, "request Content-Type isn't multipart/form-data"},
      {"mixed", "multipart/mixed; boundary=XyZ42", one, {}, "request Content-Type isn't multipart/form-data"},
      {"no boundary", "multipart/form-data", one, {}, "no multipart boundary param in Content-Type"},
      {"empty boundary", "multipart/form-data; boundary=\"\"", one, {}, "no multipart boundary param in Content-Type"},
      {"long boundary", "multipart/form-data; boundary=" + std::string(71, 'b'), one, {}, "multipart: invalid boundary"},
      {"no opening", std::string(kType), "just text\r\n", {}, "multipart: no opening boundary"},
      {"empty body", std::string(kType), "", {}, "multipart: no opening boundary"},
      {"other boundary", std::string(kType), Body({{"Content-Disposition: form-data; name=a", "x"}}, "Other"), {},
       "multipart: no opening boundary"},
      {"no closing", std::string(kType), "--XyZ42\r\nContent-Disposition: form-data; name=a\r\n\r\nvalue", {},
       "multipart: unexpected end of body"},
      {"headers cut", std::string(kType), "--XyZ42\r\nContent-Disposition: form-data; name=a", {},
       "multipart: unexpected end of body"},
      {"header without colon", std::string(kType), Body({{"Content-Disposition form-data", "x"}}), {},
       "multipart: malformed part header"},
      {"leading fold", std::string(kType), Body({{" folded", "x"}}), {}, "multipart: malformed part header"},
      {"bare LF in a value", std::string(kType), Body({{"Content-Type: image/png\nx-amz-acl: private", "x"}}), {},
       "malformed MIME header"},
      {"bare CR in a value of a LF body", std::string(kType), "--XyZ42\nContent-Type: a\rb\n\nx\n--XyZ42--\n", {},
       "malformed MIME header"},
      {"NUL in a name", std::string(kType), Body({{std::string("X-\0Name: v", 10), "x"}}), {}, "malformed MIME header"},
      {"DEL in a value", std::string(kType), Body({{"Content-Disposition: form-data; name=\"a\x7f\"", "x"}}), {},
       "malformed MIME header"},
      {"tab in a name", std::string(kType), Body({{"Content\tType: text/plain", "x"}}), {}, "malformed MIME header"},
      {"NUL in a decoded file name", std::string(kType),
       Body({{"Content-Disposition: form-data; name=\"f\"; filename*=UTF-8''nul%00x.txt", "x"}}), {},
       "malformed MIME header"},
      {"CR LF in a decoded file name", std::string(kType),
       Body({{"Content-Disposition: form-data; name=\"f\"; filename=\"a.txt\"; filename*=UTF-8''a%0D%0Ab.txt", "x"}}),
       {}, "malformed MIME header"},
      {"ESC in a decoded file name", std::string(kType),
       Body({{"Content-Disposition: form-data; name=\"f\"; filename*=us-ascii''%1B%5B31m.txt", "x"}}), {},
       "malformed MIME header"},
      {"DEL in a decoded file name", std::string(kType),
       Body({{"Content-Disposition: form-data; name=\"f\"; filename*=UTF-8''a%7F.txt", "x"}}), {},
       "malformed MIME header"},
      {"body bound", std::string(kType), one + std::string(64, ' '), small, "multipart: message too large"},
      {"part bound", std::string(kType), one, tiny_part, "multipart: part too large"},
      {"part count", std::string(kType),
       Body({{"Content-Disposition: form-data; name=a", "1"},
             {"Content-Disposition: form-data; name=b", "2"},
             {"Content-Disposition: form-data; name=c", "3"}}),
       two_parts, "multipart: too many parts"},
      {"header bound", std::string(kType), Body({{"Content-Disposition: form-data; name=\"a-rather-long-name\"", "x"}}),
       short_headers, "multipart: part header too large"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto form = ReadMultipartForm(tc.content_type, tc.body, tc.limits);
    ASSERT_FALSE(form);
    // The full text is compared, so a body refused for a different reason than the row intends
    // also fails.
    EXPECT_EQ(form.error().message(), tc.error);
  }
  // A tab inside a value is a blank like any other.
  auto tabbed = ReadMultipartForm(kType, Body({{"Content-Disposition: form-data;\tname=\"a\tb\"", "x"}}));
  ASSERT_TRUE(tabbed) << tabbed.error().message();
  EXPECT_EQ(tabbed->Value("a\tb"), std::optional<std::string>("x"));
  // At the bound itself the part is accepted.
  MultipartLimits exact;
  exact.max_part = 5;
  // The limit is inclusive: five bytes of content pass with max_part at 5 and fail at 4.
  EXPECT_TRUE(ReadMultipartForm(kType, one, exact));
  // A failed reader stays failed.
  auto reader = MultipartReader::New(kType, "nothing");
  // New succeeds although the body has no delimiter; the missing boundary is reported by the first
  // Next.
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->Next());
  // The second call must repeat the error. If it answered "no more parts" instead, a loop that
  // ignored the first failure would take a broken body for a complete one.
  EXPECT_EQ(reader->Next().error().message(), "multipart: no opening boundary");
}

TEST(Multipart, FormFileNamesAMissingFile) {
  // The field exists but has no file name, so it is stored among the values, and FormFile must not
  // offer it as a file.
  auto form = ReadMultipartForm(kType, Body({{"Content-Disposition: form-data; name=\"file\"", "not a file"}}));
  ASSERT_TRUE(form);
  auto file = FormFile(*form, "file");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(), "http: no such file");
}

TEST(Multipart, UploadThroughTheServer) {
  auto engine = std::make_shared<Engine>();
  middleware::UseGlobalChain(*engine);
  // The handler answers with a summary of what it parsed, which the test compares with what it
  // sent. The early returns keep it to one answer per request.
  engine->Group("/api/v1").POST("/upload", [](Context& c) {
    auto form = ParseMultipartForm(c);
    if (!form) return c.JSON(400, {{"error", form.error().message()}});
    auto file = FormFile(*form, "file");
    if (!file) return c.JSON(400, {{"error", file.error().message()}});
    // FNV-1a over the bytes, so the test can tell they arrived unchanged.
    std::uint64_t h = 1469598103934665603ull;
    // Reading through unsigned char keeps bytes from 128 up from being sign-extended into the high
    // bits. The product wraps modulo 2^64, which is defined for unsigned types. The test must use
    // the same start and multiplier.
    for (unsigned char b : file->data) h = (h ^ b) * 1099511628211ull;
    // The hash travels as decimal text, so its 64 bits don't depend on how a JSON number is
    // stored.
    c.JSON(200, {{"file_type", form->Value("file_type").value_or("")},
                 {"name", file->file_name},
                 {"type", file->content_type},
                 {"size", file->Size()},
                 {"hash", std::to_string(h)}});
  });
  testing::TestServer srv(engine);
  auto client = srv.Client();

  std::string payload;
  // The largest product, 299999 * 7919 = 2375692081, still fits in 32 bits. The values run from 0
  // to 250, for example 138 for i = 1, and repeat after 251 bytes.
  for (std::uint32_t i = 0; i < 300000; ++i) payload.push_back(static_cast<char>((i * 7919u) % 251u));
  payload += BinaryPayload();
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char b : payload) h = (h ^ b) * 1099511628211ull;

  // This boundary starts with four dashes of its own, so its delimiter lines start with six. It
  // must match the one in the request header below.
  const std::string body = Body({{"Content-Disposition: form-data; name=\"file_type\"", "document"},
                                 {"Content-Disposition: form-data; name=\"file\"; filename=\"report.bin\"\r\n"
                                  "Content-Type: application/octet-stream",
                                  payload}},
                                "----formBoundary7MA4YWxkTrZu0gW");
  auto res = client.Post("/api/v1/upload", body,
                         {{"Content-Type", "multipart/form-data; boundary=----formBoundary7MA4YWxkTrZu0gW"}});
  // Stops here on another status and shows the handler's error, before the fields of the summary
  // are looked up.
  ASSERT_EQ(res.status, 200) << res.body;
  auto j = res.Json();
  EXPECT_EQ(j["file_type"], "document");
  EXPECT_EQ(j["name"], "report.bin");
  EXPECT_EQ(j["type"], "application/octet-stream");
  EXPECT_EQ(j["size"], payload.size());
  EXPECT_EQ(j["hash"], std::to_string(h));

  // No multipart Content-Type is passed, so parsing fails and the handler's first 400 branch
  // answers.
  auto not_form = client.Post("/api/v1/upload", R"({"file": "x"})");
  EXPECT_EQ(not_form.status, 400);
  EXPECT_EQ(not_form.Json()["error"], "request Content-Type isn't multipart/form-data");
}

}  // namespace
}  // namespace pos::router
