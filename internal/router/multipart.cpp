/*
 * Splits a multipart/form-data body held in memory into parts and gathers them into a form of text
 * values and files. The same parameter parser reads the request's Content-Type, for the boundary,
 * and a part's Content-Disposition, for its field and file names. The reader keeps one position in
 * the body and moves it on with each call: past the preamble once, then through a part's headers
 * and content to just after the next delimiter line. A failure while reading is stored and
 * returned again by later calls, so a caller cannot resume in the middle of a part.
 */
#include "internal/router/multipart.hpp"

#include "internal/util/strings.hpp"

#include "internal/router/http_context.hpp"

namespace pos::router {

namespace {

constexpr std::string_view kNotMultipart = "request Content-Type isn't multipart/form-data";
constexpr std::string_view kMalformedHeader = "malformed MIME header";

// ASCII only and independent of the locale: bytes of multi-byte UTF-8 characters pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsSpecial(char c) { return std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos; }

// A control character other than the tab that may separate words in a value:
// CR or LF left inside a line would start a header of its own wherever it is
// copied.
bool HasControl(std::string_view s) {
  for (char c : s) {
    // Where plain char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7f) return true;
  }
  return false;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// RFC 2231 "charset'language'percent-encoded", for UTF-8 and US-ASCII only.
std::optional<std::string> DecodeExtValue(std::string_view v) {
  // In "UTF-8'en'a%20b" the quotes are at 5 and 8, so "a%20b" is decoded and the language "en" is
  // dropped.
  const size_t q1 = v.find('\'');
  if (q1 == std::string_view::npos) return std::nullopt;
  const size_t q2 = v.find('\'', q1 + 1);
  if (q2 == std::string_view::npos) return std::nullopt;
  const std::string charset = LowerCopy(v.substr(0, q1));
  if (charset != "utf-8" && charset != "us-ascii") return std::nullopt;
  return util::PercentDecode(v.substr(q2 + 1));
}

struct MediaType {
  std::string type;  // lower case
  std::vector<std::pair<std::string, std::string>> params;  // names in lower case

  const std::string* Param(std::string_view name) const {
    for (const auto& [k, v] : params) {
      if (k == name) return &v;
    }
    return nullptr;
  }
};

// `type; name=token; name="quoted \" text"`; nullopt when malformed.
std::optional<MediaType> ParseMediaType(std::string_view s) {
  MediaType mt;
  const size_t semi = s.find(';');
  mt.type = LowerCopy(Trim(s.substr(0, semi)));
  if (mt.type.empty()) return std::nullopt;
  if (semi == std::string_view::npos) return mt;
  std::string_view rest = s.substr(semi + 1);
  // Extended values wait here until all parameters are read, so that they win whether they come
  // before or after the plain one.
  std::vector<std::pair<std::string, std::string>> ext;
  for (;;) {
    while (!rest.empty() && (IsBlank(rest.front()) || rest.front() == ';')) rest.remove_prefix(1);
    if (rest.empty()) break;
    const size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name = LowerCopy(Trim(rest.substr(0, eq)));
    // A parameter without '=' shows up here: in "form-data; x; name=a" the text before the first
    // '=' is "x; name", and its ';' makes the whole value malformed.
    if (name.empty() || name.find_first_of(" \t\";") != std::string::npos) return std::nullopt;
    rest.remove_prefix(eq + 1);
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    std::string value;
    if (!rest.empty() && rest.front() == '"') {
      size_t i = 1;
      bool closed = false;
      for (; i < rest.size(); ++i) {
        // A backslash escapes only the special characters, so a raw Windows
        // path sent unescaped ("C:\dir\a.txt") keeps its backslashes.
        if (rest[i] == '\\' && i + 1 < rest.size() && IsSpecial(rest[i + 1])) {
          value.push_back(rest[++i]);
        } else if (rest[i] == '"') {
          closed = true;
          break;
        } else {
          value.push_back(rest[i]);
        }
      }
      if (!closed) return std::nullopt;
      // i stands on the closing quote, so i + 1 characters go.
      rest.remove_prefix(i + 1);
    } else {
      size_t i = 0;
      while (i < rest.size() && rest[i] != ';' && !IsBlank(rest[i]) && rest[i] != '"') ++i;
      value.assign(rest.substr(0, i));
      rest.remove_prefix(i);
    }
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    // Only ';' or the end may follow a value: `name=a b` is malformed, not cut to "a".
    if (!rest.empty() && rest.front() != ';') return std::nullopt;
    // The name was checked not to be empty, so back() is valid. "filename*" is filed under
    // "filename"; of repeated plain names the first stays.
    if (name.back() == '*') {
      ext.emplace_back(name.substr(0, name.size() - 1), std::move(value));
    } else if (!mt.Param(name)) {
      mt.params.emplace_back(std::move(name), std::move(value));
    }
  }
  // An extended value ("filename*=UTF-8''...") wins over the plain one.
  for (auto& [name, raw] : ext) {
    auto decoded = DecodeExtValue(raw);
    // An unreadable extended value is passed over, which leaves the plain one in force if there
    // was one.
    if (!decoded) continue;
    bool replaced = false;
    for (auto& [k, v] : mt.params) {
      if (k == name) {
        v = *decoded;
        replaced = true;
      }
    }
    if (!replaced) mt.params.emplace_back(name, std::move(*decoded));
  }
  return mt;
}

// The last element of a client's path, as a server must keep no directories.
std::string BaseName(std::string_view name) {
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  if (name == "/") return "/";
  // Trailing slashes are gone by now: "up/a.txt/" gives "a.txt".
  const size_t slash = name.rfind('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// A missing Content-Disposition reads as empty text, which does not parse, so the part gets no
// names and ReadMultipartForm leaves it out.
void Describe(MultipartPart& part) {
  part.content_type = std::string(part.Header("Content-Type"));
  auto disposition = ParseMediaType(part.Header("Content-Disposition"));
  if (!disposition) return;
  // Only form-data parts name a field; any disposition may name a file.
  if (const auto* name = disposition->Param("name"); name && disposition->type == "form-data") part.field_name = *name;
  if (const auto* file = disposition->Param("filename"); file && !file->empty()) part.file_name = BaseName(*file);
}

}  // namespace

// The first header of that name, without regard to ASCII case. The view points into this part's
// headers and must not outlive them; absent and empty read alike.
std::string_view MultipartPart::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (IEquals(k, name)) return v;
  }
  return {};
}

Result<MultipartReader> MultipartReader::New(std::string_view content_type, std::string_view body,
                                             MultipartLimits limits) {
  auto mt = ParseMediaType(content_type);
  if (!mt || mt->type != "multipart/form-data") return Fail(std::string(kNotMultipart));
  const std::string* boundary = mt->Param("boundary");
  if (!boundary || boundary->empty()) return Fail("no multipart boundary param in Content-Type");
  if (boundary->size() > 70 || boundary->find_first_of("\r\n") != std::string::npos) {
    return Fail("multipart: invalid boundary");
  }
  if (body.size() > limits.max_body) return Fail("multipart: message too large");
  // For the boundary "b", delimiter lines start with "--b" and the closing one with "--b--".
  return MultipartReader(body, "--" + *boundary, limits);
}

std::unexpected<Error> MultipartReader::Failed(std::string message) {
  failure_ = Error(std::move(message));
  return std::unexpected<Error>(*failure_);
}

// Returns the position after the delimiter line that starts at `at`, or npos when there is none.
// With the delimiter "--b", "--b \r\n" at 0 gives 6, while "--bc" gives npos. `at` must not lie
// past the end of the body, as substr would throw. closing_ changes only on a match, so callers
// can try doubtful positions.
std::size_t MultipartReader::DelimiterLineEnd(std::size_t at) {
  if (body_.substr(at, delimiter_.size()) != delimiter_) return std::string_view::npos;
  size_t p = at + delimiter_.size();
  if (body_.substr(p, 2) == "--") {
    closing_ = true;
    return p + 2;  // whatever follows is the epilogue
  }
  while (p < body_.size() && IsBlank(body_[p])) ++p;  // transport padding
  if (body_.substr(p, 2) == "\r\n") return p + 2;
  if (body_.substr(p, 1) == "\n") return p + 1;
  return std::string_view::npos;
}

Result<std::optional<MultipartPart>> MultipartReader::Next() {
  if (failure_) return std::unexpected<Error>(*failure_);
  if (done_) return std::nullopt;

  if (!started_) {
    // The preamble runs up to the first delimiter at the start of a line.
    size_t at = 0;
    size_t end = std::string_view::npos;
    for (;;) {
      end = DelimiterLineEnd(at);
      if (end != std::string_view::npos) break;
      // Searching for "\n" finds line starts after CRLF and bare LF alike. `at` grows on every
      // pass, so the loop ends.
      const size_t next = body_.find("\n" + delimiter_, at);
      if (next == std::string_view::npos) return Failed("multipart: no opening boundary");
      at = next + 1;
    }
    started_ = true;
    // The opening delimiter line settles the line ending for the whole body: "--b\n" gives end 4
    // with 'b' before the newline, so nl_ becomes "\n".
    if (!closing_ && body_[end - 1] == '\n' && (end < 2 || body_[end - 2] != '\r')) nl_ = "\n";
    pos_ = end;
  }
  if (closing_) {
    done_ = true;
    return std::nullopt;
  }
  // The closing delimiter was handled above and does not count: with max_parts 2, two parts pass
  // and a third fails.
  if (++parts_ > limits_.max_parts) return Failed("multipart: too many parts");

  MultipartPart part;
  size_t header_budget = limits_.max_part_header;
  for (;;) {
    // One budget covers all header lines of a part, line ends included. The window bounds the
    // search, with room for the newline after a line that uses the budget up exactly.
    const std::string_view window = body_.substr(pos_, header_budget + nl_.size());
    const size_t eol = window.find(nl_);
    if (eol == std::string_view::npos) {
      // A window shorter than the remaining body was cut by the budget; otherwise the body itself
      // ended.
      if (window.size() < body_.size() - pos_) return Failed("multipart: part header too large");
      return Failed("multipart: unexpected end of body");
    }
    std::string_view line = window.substr(0, eol);
    // The budget is unsigned; without min, a line that fills it would wrap it round to a huge
    // value. From 100, a 60-byte line with CRLF leaves 38.
    header_budget -= std::min(header_budget, eol + nl_.size());
    pos_ += eol + nl_.size();
    // With "\n" as the line ending, a line sent with CRLF still holds its CR here. Left in place,
    // it would hide the blank line that ends the headers.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (HasControl(line)) return Failed(std::string(kMalformedHeader));
    if (IsBlank(line.front())) {  // folded continuation of the previous header
      if (part.headers.empty()) return Failed("multipart: malformed part header");
      part.headers.back().second.append(" ").append(Trim(line));
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)).empty()) {
      return Failed("multipart: malformed part header");
    }
    const std::string_view header_name = Trim(line.substr(0, colon));
    // HasControl lets tabs through for the sake of values, so a tab inside a name needs its own
    // check.
    if (header_name.find('\t') != std::string_view::npos) return Failed(std::string(kMalformedHeader));
    part.headers.emplace_back(std::string(header_name), std::string(Trim(line.substr(colon + 1))));
  }

  // The content ends at the next newline + delimiter that forms a delimiter line;
  // the same bytes followed by anything else are content.
  const size_t start = pos_;
  // The newline before a delimiter belongs to the delimiter: "abc\r\n--b\r\n" yields the content
  // "abc".
  const std::string term = std::string(nl_) + delimiter_;
  size_t from = start;
  for (;;) {
    const size_t cand = body_.find(term, from);
    if (cand == std::string_view::npos) return Failed("multipart: unexpected end of body");
    // Checked before the candidate is confirmed: later candidates lie further on, so none could
    // fit once this one is too far. Exactly max_part bytes pass.
    if (cand - start > limits_.max_part) return Failed("multipart: part too large");
    const size_t end = DelimiterLineEnd(cand + nl_.size());
    if (end == std::string_view::npos) {
      from = cand + 1;
      continue;
    }
    part.data = body_.substr(start, cand - start);
    // The next call starts at the following part's headers, or ends at once if this was the
    // closing delimiter.
    pos_ = end;
    break;
  }
  Describe(part);
  // A file name decoded from filename*= can hold what no header line may.
  if (HasControl(part.file_name)) return Failed(std::string(kMalformedHeader));
  return part;
}

std::optional<std::string> MultipartForm::Value(std::string_view name) const {
  for (const auto& [k, v] : values) {
    if (k == name) return v;
  }
  return std::nullopt;
}

// The first file under that name. The pointer is into `files` and goes stale when that vector
// changes or the form is gone.
const MultipartPart* MultipartForm::File(std::string_view name) const {
  for (const auto& f : files) {
    if (f.field_name == name) return &f;
  }
  return nullptr;
}

Result<MultipartForm> ReadMultipartForm(std::string_view content_type, std::string_view body,
                                        MultipartLimits limits) {
  auto reader = MultipartReader::New(content_type, body, limits);
  if (!reader) return Fail(reader.error());
  MultipartForm form;
  for (;;) {
    auto part = reader->Next();
    // One bad part fails the whole form; values read so far are not returned.
    if (!part) return Fail(part.error());
    if (!*part) break;
    MultipartPart& p = **part;
    // Parts without a field name are dropped, yet they were parsed in full and count towards the
    // limits.
    if (p.field_name.empty()) continue;
    if (p.IsFile()) {
      form.files.push_back(std::move(p));
    } else {
      form.values.emplace_back(p.field_name, std::string(p.data));
    }
  }
  return form;
}

Result<MultipartForm> ParseMultipartForm(const Context& c, MultipartLimits limits) {
  // A missing Content-Type reads as "" and fails as not multipart. A body past the route's bound
  // arrives empty and fails with "multipart: no opening boundary", so check BodyOverLimit() first
  // to tell the two apart.
  return ReadMultipartForm(c.Header("Content-Type"), c.Body(), limits);
}

Result<MultipartPart> FormFile(const MultipartForm& form, std::string_view name) {
  if (const MultipartPart* f = form.File(name)) return *f;
  return Fail("http: no such file");
}

}  // namespace pos::router
