#pragma once
// A loopback HTTP/1.1 server a test starts and stops itself: HEAD and GET of fixed objects
// (one request a connection), an answer of its own for a path, and a mode in which it takes
// connections and never answers. Bound to 127.0.0.1 on a free port.
//
//   LoopbackHttpServer server;
//   server.Put("/English/clip.mp4", bytes);            // 200 with the bytes
//   server.Answer("/English/secret.mp4", 403);
//   std::string root = server.Url();                  // "http://127.0.0.1:PORT"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vitrine::testing {

class LoopbackHttpServer {
 public:
  LoopbackHttpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 64);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
    for (auto& t : workers_) t.join();
    for (int c : held_) ::close(c);
    ::close(fd_);
  }

  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void Put(const std::string& path, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_[path] = {200, std::move(body)};
  }
  void Answer(const std::string& path, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_[path] = {status, {}};
  }
  // Takes every connection from now on and never answers it.
  void Hang(bool hang) { hang_ = hang; }

  // The request lines seen so far ("HEAD /English/clip.mp4").
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  struct Object {
    int status = 404;
    std::string body;
  };

  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      if (hang_) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.push_back(c);
        continue;
      }
      workers_.emplace_back([this, c] { Handle(c); });
    }
  }

  void Handle(int c) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, std::size_t(n));
    }
    std::string line = request.substr(0, request.find("\r\n"));
    std::string method = line.substr(0, line.find(' '));
    std::string path = line.substr(method.size() + 1);
    path = path.substr(0, path.find(' '));
    std::string bare = path.substr(0, path.find('?'));
    Object o;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(method + " " + path);
      if (auto it = objects_.find(bare); it != objects_.end()) o = it->second;
    }
    std::string body = o.status == 200 ? o.body : std::string();
    std::string head = "HTTP/1.1 " + std::to_string(o.status) + (o.status == 200 ? " OK" : " Error") +
                       "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nContent-Type: video/mp4\r\nConnection: close\r\n\r\n";
    Send(c, head);
    if (method == "GET") Send(c, body);
    ::shutdown(c, SHUT_WR);
    ::close(c);
  }

  static void Send(int c, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = ::send(c, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += std::size_t(n);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hang_{false};
  std::mutex mutex_;
  std::map<std::string, Object> objects_;
  std::vector<std::string> requests_;
  std::vector<int> held_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on (bound, then released).
inline int RefusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace vitrine::testing
