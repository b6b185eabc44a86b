#pragma once
// A raw loopback HTTP connection for tests of framing, time-outs and
// shutdown: bytes as written, answers as they arrive.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace pos::testing {

// A raw loopback connection; reads are bounded by a deadline.
class Raw {
 public:
  explicit Raw(unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
    }
  }
  static Raw Unconnected() {
    Raw r;
    r.fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    return r;
  }
  // Before connecting: a small window, so the server's writes back up.
  void SmallReceiveBuffer() const {
    const int bytes = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  bool Connect(const sockaddr_in& a) const {
    return ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  }
  Raw(Raw&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Raw& operator=(Raw&& o) noexcept {
    std::swap(fd_, o.fd_);
    std::swap(closed_, o.closed_);
    return *this;
  }
  ~Raw() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  bool Send(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Reads until the peer closes or the deadline passes; closed() tells which.
  std::string ReadUntilClosed(std::chrono::milliseconds within) {
    return ReadWhile(within, [](const std::string&) { return true; });
  }
  // Reads until the text holds `count` whole responses (by their status lines
  // and Content-Length), or the deadline passes.
  std::string ReadResponses(int count, std::chrono::milliseconds within) {
    return ReadWhile(within, [count](const std::string& out) { return Complete(out) < count; });
  }
  bool closed() const { return closed_; }

 private:
  template <class More>
  std::string ReadWhile(std::chrono::milliseconds within, More more) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + within;
    while (more(out) && Wait(until)) {
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  bool Wait(std::chrono::steady_clock::time_point until) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(left)) > 0;
  }
  static int Complete(const std::string& s) {
    int n = 0;
    size_t pos = 0;
    for (;;) {
      const size_t head_end = s.find("\r\n\r\n", pos);
      if (head_end == std::string::npos) return n;
      const std::string head = s.substr(pos, head_end - pos);
      size_t len = 0;
      if (auto cl = head.find("Content-Length: "); cl != std::string::npos) len = std::stoul(head.substr(cl + 16));
      if (s.size() < head_end + 4 + len) return n;
      pos = head_end + 4 + len;
      ++n;
    }
  }
  Raw() = default;
  int fd_ = -1;
  bool closed_ = false;
};

// A GET request's bytes; extra holds whole header lines.
inline std::string RawGet(std::string_view target, std::string_view version = "HTTP/1.1",
                          std::string_view extra = "") {
  return "GET " + std::string(target) + " " + std::string(version) + "\r\nHost: x\r\n" + std::string(extra) + "\r\n";
}

}  // namespace pos::testing
