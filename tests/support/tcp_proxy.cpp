/*
 * Forwards loopback TCP connections to a target port and lets a test cut and restore the link.
 * Start opens the listener and an acceptor thread, which pairs each admitted client with an
 * upstream connection and gives the pair a relay thread. Stop ends the acceptor first, then the
 * relays, and closes the descriptors last. The list of pairs is guarded by mu_.
 */
#include "tests/support/tcp_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace pos::testing {
namespace {

sockaddr_in Loopback(unsigned short port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE.
bool WriteAll(int fd, const char* p, ssize_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= w;
  }
  return true;
}

}  // namespace

TcpProxy::TcpProxy(unsigned short target) : target_(target) { Start(); }

TcpProxy::~TcpProxy() { Stop(); }

void TcpProxy::Start() {
  if (listener_ >= 0) return;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // SO_REUSEADDR lets a restart bind the same port while old connections linger in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(port_);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
    ::close(fd);
    throw std::runtime_error("proxy: cannot listen on port " + std::to_string(port_));
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  // Reading the port back keeps one chosen by the kernel, so Start after Stop listens at the same
  // address.
  port_ = ntohs(a.sin_port);
  listener_ = fd;
  if (::pipe(wake_) != 0) throw std::runtime_error("proxy: no pipe");
  acceptor_ = std::thread([this, fd, wake = wake_[0]] { Accept(fd, wake); });
}

void TcpProxy::Stop() {
  if (listener_ < 0) return;
  (void)::write(wake_[1], "x", 1);
  // Once the acceptor is joined no pair can be added, so the swap below takes them all.
  acceptor_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  listener_ = -1;
  std::list<Pair> pairs;
  {
    std::lock_guard lock(mu_);
    // Swapping a std::list leaves its elements in place, so the references held by the relay
    // threads stay valid.
    pairs.swap(pairs_);
    for (Pair& p : pairs) {
      ::shutdown(p.client, SHUT_RDWR);
      ::shutdown(p.upstream, SHUT_RDWR);
    }
  }
  for (Pair& p : pairs) {
    // Closing waits for the join, or a reused descriptor number could reach a running relay.
    p.relay.join();
    ::close(p.client);
    ::close(p.upstream);
  }
}

void TcpProxy::Accept(int listener, int wake) {
  for (;;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    // A negative budget admits without limit and 0 refuses. With 1, the exchange stores 0 but the
    // local copy stays 1, so this client passes and the next is closed.
    int budget = budget_.load();
    while (budget > 0 && !budget_.compare_exchange_weak(budget, budget - 1)) {
    }
    if (budget == 0) {
      ::close(client);
      continue;
    }
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(target_);
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(upstream);
      ::close(client);
      continue;
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lock(mu_);
    Pair& p = pairs_.emplace_back();
    p.client = client;
    p.upstream = upstream;
    p.relay = std::thread([this, &p] { Relay(p); });
  }
}

// Copies both ways until either side ends; then both ends are shut, and the
// descriptors are closed by Stop.
void TcpProxy::Relay(Pair& p) {
  char buf[16 * 1024];
  for (;;) {
    pollfd fds[2] = {{p.client, POLLIN, 0}, {p.upstream, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      if (!fds[i].revents) continue;
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      // 1 - i picks the opposite side. End of data or an error on one side ends both directions.
      done = n <= 0 || !WriteAll(fds[1 - i].fd, buf, n);
    }
    if (done) break;
  }
  ::shutdown(p.client, SHUT_RDWR);
  ::shutdown(p.upstream, SHUT_RDWR);
}

}  // namespace pos::testing
