#pragma once
// A TCP relay from a loopback port to another one. Stop() is the far server
// going away: the port refuses connections and every relayed one ends;
// Start() brings it back on the same port.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace pos::testing {

class TcpProxy {
 public:
  explicit TcpProxy(unsigned short target);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  unsigned short Port() const { return port_; }
  void Stop();
  void Start();
  // Relays only the next n new connections and closes later ones at once
  // (the far server refusing new sessions); those already relayed go on.
  void AcceptOnly(int n) { budget_.store(n); }
  void AcceptAll() { budget_.store(-1); }

 private:
  struct Pair {
    int client = -1;
    int upstream = -1;
    std::thread relay;
  };
  void Accept(int listener, int wake);
  void Relay(Pair& p);

  const unsigned short target_;
  unsigned short port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::thread acceptor_;
  std::mutex mu_;
  std::list<Pair> pairs_;  // guarded by mu_
  std::atomic<int> budget_{-1};  // connections still relayed; -1: all
};

}  // namespace pos::testing
