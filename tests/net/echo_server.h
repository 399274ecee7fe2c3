// A loopback stand-in for an address-echo web service: answers every
// connection with a fixed reply (in pieces when asked) and closes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace echotest {

class EchoServer {
 public:
  // `pieces` are sent in order with a short pause between them.
  explicit EchoServer(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, (sockaddr *)&a, sizeof a) == 0 && listen(fd_, 8) == 0 && getsockname(fd_, (sockaddr *)&a, &len) == 0)
      port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~EchoServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The request text of the last connection.
  std::string request() {
    std::lock_guard<std::mutex> hold(lock_);
    return request_;
  }

 private:
  void serve() {
    while (!stop_) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[512];
      while (req.find("\r\n\r\n") == std::string::npos) {
        const ssize_t r = recv(c, buf, sizeof buf, 0);
        if (r <= 0) break;
        req.append(buf, (size_t)r);
      }
      {
        std::lock_guard<std::mutex> hold(lock_);
        request_ = req;
      }
      for (size_t i = 0; i < pieces_.size(); i++) {
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        send(c, pieces_[i].data(), pieces_[i].size(), MSG_NOSIGNAL);
      }
      close(c);
    }
  }

  std::vector<std::string> pieces_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::string request_;
  std::thread thread_;
};

}  // namespace echotest
