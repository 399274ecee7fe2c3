// lobby_server: a lobby service of our own for tests and for playing on a
// local network. One thread: websocket JSON rooms, the /auth/ answers, the UDP
// latency echo and one UDP input relay per launched room.
//
//   lobby_server [--bind ADDR] [--port N] [--tls-cert PEM --tls-key PEM]
//                [--turn HOST:PORT --turn-user U --turn-pass P] [--stun HOST:PORT]
//                [--no-discord] [--guest-accounts] [--reports FILE]
// Chat reports are appended to FILE, one JSON object a line.
// Prints "lobby_server: ready tcp=N udp=M" once listening (port 0: any).
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "lobby_auth.h"
#include "lobby_relay.h"
#include "lobby_rooms.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;

namespace {

// A base without template parameters, so the server's peer map can hold plain and TLS sessions
// side by side.
struct Peer {
  virtual ~Peer() = default;
  virtual void send(std::string text) = 0;
};

// State shared by all handlers. It needs no locks, because only the thread in main runs io and so
// two handlers never overlap. io is declared first and thus destroyed last, after the relay
// descriptors that are registered with it.
struct Server {
  asio::io_context io;
  std::unique_ptr<asio::ssl::context> tls;
  std::string bind = "127.0.0.1";
  lobby::Options options;
  std::unique_ptr<lobby::Rooms> rooms;
  std::unique_ptr<lobby::Auth> auth;
  // Weak, so an entry here does not keep a session alive. What does is the shared pointer held by
  // its pending read or write handler.
  std::map<std::string, std::weak_ptr<Peer>> peers;
  struct RelaySlot {
    std::unique_ptr<lobby::Relay> relay;
    std::unique_ptr<asio::posix::stream_descriptor> wait;
  };
  std::map<uint32_t, RelaySlot> relays;

  // Ids with no peer entry, or whose session has already been destroyed, are skipped without an
  // error, so one player's departure does not stop the messages to the others.
  void deliver(const std::vector<lobby::Outgoing> &out) {
    for (const auto &o : out) {
      auto it = peers.find(o.to);
      if (it == peers.end()) continue;
      if (auto p = it->second.lock()) p->send(o.text);
    }
  }

  // A wait fires once, so each completed one pumps the relay and arms the next. The handler keeps
  // the id and looks it up again, since the relay may have been closed in the meantime and an
  // iterator would then dangle.
  void arm_relay(uint32_t id) {
    auto it = relays.find(id);
    if (it == relays.end()) return;
    it->second.wait->async_wait(asio::posix::descriptor_base::wait_read, [this, id](beast::error_code ec) {
      if (ec) return;
      auto r = relays.find(id);
      if (r == relays.end()) return;
      r->second.relay->pump();
      arm_relay(id);
    });
  }

  // Returns "" when the socket cannot be opened. That happens before any older relay with the same
  // id is touched, so a failed open leaves the old one running. Port 0 lets the system choose,
  // hence the port is read back from the relay.
  std::string open_relay(uint32_t id, int seats, int members) {
    auto relay = std::make_unique<lobby::Relay>(id, seats, members);
    if (!relay->open((bind + ":0").c_str())) return "";
    std::string ep = bind + ":" + std::to_string(relay->port());
    RelaySlot slot;
    slot.wait = std::make_unique<asio::posix::stream_descriptor>(io, relay->fd());
    slot.relay = std::move(relay);
    // An old slot has to go through close_relay, which detaches its descriptor. Assigning over it
    // would let both the descriptor and the relay close the same socket.
    close_relay(id);
    relays[id] = std::move(slot);
    arm_relay(id);
    return ep;
  }

  void close_relay(uint32_t id) {
    auto it = relays.find(id);
    if (it == relays.end()) return;
    // The pending wait completes with an error, on which its handler returns without arming again.
    it->second.wait->cancel();
    (void)it->second.wait->release();  // the relay closes its own socket
    relays.erase(it);
  }
};

// Points at main's local, set before any handler can run and valid for as long as io.run() lasts.
Server *g_server = nullptr;

template <class Stream>
class WsSession : public Peer, public std::enable_shared_from_this<WsSession<Stream>> {
 public:
  explicit WsSession(Stream &&s) : ws_(std::move(s)) {}

  void run(http::request<http::string_body> req) {
    // A longer message fails the read, which ends the session through gone().
    ws_.read_message_max(65535);
    ws_.text(true);
    ws_.async_accept(req, [self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return;
      std::vector<lobby::Outgoing> out;
      self->player_ = g_server->rooms->connect(out);
      // Registered before deliver, otherwise the welcome would find no peer and be dropped.
      g_server->peers[self->player_] = self;
      g_server->deliver(out);
      self->read();
    });
  }

  void send(std::string text) override {
    queue_.push_back(std::move(text));
    // A websocket stream allows one write at a time. Size 1 after the push means nothing was in
    // flight. With three quick sends, the first starts writing, the other two only queue, and each
    // completion starts the next.
    if (queue_.size() == 1) write();
  }

 private:
  void read() {
    ws_.async_read(buf_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        self->gone();
        return;
      }
      std::string text = beast::buffers_to_string(self->buf_.data());
      // The read appends to the buffer, so without this the next message would arrive glued to
      // this one.
      self->buf_.consume(self->buf_.size());
      std::vector<lobby::Outgoing> out;
      g_server->rooms->handle(self->player_, text, out);
      g_server->deliver(out);
      self->read();
    });
  }

  void write() {
    // The buffer only refers to the string, so it stays at the front until the write completes.
    // Pushing to the back of a deque does not move it.
    ws_.async_write(asio::buffer(queue_.front()), [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write();
    });
  }

  void gone() {
    // Empty means the player is already signed off, so a repeated call does nothing.
    if (player_.empty()) return;
    std::vector<lobby::Outgoing> out;
    g_server->rooms->disconnect(player_, out);
    // Erased before deliver, so anything still addressed to the leaving player is dropped while
    // the rest of the room gets its messages.
    g_server->peers.erase(player_);
    player_.clear();
    g_server->deliver(out);
  }

  websocket::stream<Stream> ws_;
  beast::flat_buffer buf_;
  std::deque<std::string> queue_;
  std::string player_;
};

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  explicit HttpSession(Stream &&s) : stream_(std::move(s)) {}

  void run() {
    // A larger body ends in a read error, and the connection closes without a reply.
    parser_.body_limit(16384);
    http::async_read(stream_, buf_, parser_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->dispatch(self->parser_.release());
    });
  }

 private:
  void dispatch(http::request<http::string_body> req) {
    if (websocket::is_upgrade(req)) {
      // The stream moves to the new session. This one is left with nothing pending and is
      // destroyed once the handler returns.
      std::make_shared<WsSession<Stream>>(std::move(stream_))->run(std::move(req));
      return;
    }
    // Shared because async_write keeps a reference to the response; the handler's copy holds it
    // until the write is done.
    auto res = std::make_shared<http::response<http::string_body>>();
    std::string target(req.target());
    if (req.method() == http::verb::post && target.rfind("/auth/", 0) == 0) {
      lobby::HttpReply r = g_server->auth->handle(target, req.body());
      res->result((unsigned)r.status);
      res->body() = r.body;
    } else {
      res->result(http::status::not_found);
      res->body() = "{\"error\":\"not_found\"}";
    }
    res->version(11);
    res->set(http::field::content_type, "application/json");
    res->keep_alive(false);
    res->prepare_payload();
    http::async_write(stream_, *res, [self = this->shared_from_this(), res](beast::error_code, size_t) {
      beast::error_code ignored;
      beast::get_lowest_layer(self->stream_).socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

  Stream stream_;
  beast::flat_buffer buf_;
  http::request_parser<http::string_body> parser_;
};

// Accepts again after an error too, and does not wait for a TLS handshake, so a slow client does
// not hold up the others. The acceptor must outlive io.run().
void accept_loop(tcp::acceptor &acc) {
  acc.async_accept([&acc](beast::error_code ec, tcp::socket sock) {
    if (!ec) {
      if (g_server->tls) {
        auto s = std::make_shared<beast::ssl_stream<beast::tcp_stream>>(beast::tcp_stream(std::move(sock)),
                                                                        *g_server->tls);
        s->async_handshake(asio::ssl::stream_base::server, [s](beast::error_code hec) {
          if (hec) return;
          std::make_shared<HttpSession<beast::ssl_stream<beast::tcp_stream>>>(std::move(*s))->run();
        });
      } else {
        std::make_shared<HttpSession<beast::tcp_stream>>(beast::tcp_stream(std::move(sock)))->run();
      }
    }
    accept_loop(acc);
  });
}

// Buffer and sender address are shared pointers handed from one receive to the next, so they
// outlive each pending call. A datagram over 512 bytes comes back cut to 512.
void echo_loop(udp::socket &s, std::shared_ptr<std::array<char, 512>> buf, std::shared_ptr<udp::endpoint> from) {
  s.async_receive_from(asio::buffer(*buf), *from, [&s, buf, from](beast::error_code ec, size_t n) {
    if (!ec && n > 0) {
      beast::error_code ignored;
      s.send_to(asio::buffer(buf->data(), n), *from, 0, ignored);
    }
    echo_loop(s, buf, from);
  });
}

bool split_hostport(const std::string &v, std::string &host, int &port) {
  auto c = v.rfind(':');
  if (c == std::string::npos) return false;
  host = v.substr(0, c);
  port = std::atoi(v.c_str() + c + 1);
  return port > 0 && port <= 65535;
}

}  // namespace

int main(int argc, char **argv) {
  Server server;
  g_server = &server;
  int port = 8765;
  std::string cert, key;
  bool discord = true;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // Consumes the following argument by advancing i. At the end of the line it yields "", so a
    // trailing --port means port 0.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--bind") server.bind = next();
    else if (a == "--port") port = std::atoi(next().c_str());
    else if (a == "--tls-cert") cert = next();
    else if (a == "--tls-key") key = next();
    else if (a == "--turn") {
      if (!split_hostport(next(), server.options.turn_host, server.options.turn_port)) {
        std::fprintf(stderr, "lobby_server: --turn wants HOST:PORT\n");
        return 2;
      }
    } else if (a == "--turn-user") server.options.turn_user = next();
    else if (a == "--turn-pass") server.options.turn_pass = next();
    else if (a == "--stun") {
      if (!split_hostport(next(), server.options.stun_host, server.options.stun_port)) {
        std::fprintf(stderr, "lobby_server: --stun wants HOST:PORT\n");
        return 2;
      }
    } else if (a == "--no-discord") discord = false;
    else if (a == "--guest-accounts") server.options.guest_accounts = true;
    else if (a == "--reports") {
      const std::string path = next();
      // The path is captured by value, as the local is gone when reports arrive. The file is
      // opened anew for each report, so it may be moved away while the server runs.
      server.options.store_report = [path](const std::string &report) {
        FILE *f = std::fopen(path.c_str(), "a");
        if (!f) {
          std::fprintf(stderr, "lobby_server: cannot write %s\n", path.c_str());
          return;
        }
        std::fprintf(f, "%s\n", report.c_str());
        std::fclose(f);
      };
    }
    else {
      std::fprintf(stderr, "lobby_server: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (cert.empty() != key.empty()) {
    std::fprintf(stderr, "lobby_server: --tls-cert and --tls-key go together\n");
    return 2;
  }
  try {
    if (!cert.empty()) {
      server.tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
      server.tls->use_certificate_chain_file(cert);
      server.tls->use_private_key_file(key, asio::ssl::context::pem);
    }
    // Takes numeric addresses only; a host name throws and ends in exit code 1.
    auto addr = asio::ip::make_address(server.bind);
    tcp::acceptor acc(server.io, tcp::endpoint(addr, (unsigned short)port));
    udp::socket echo(server.io, udp::endpoint(addr, 0));
    // Known only after the bind above, and needed before Rooms is built, since Rooms takes its
    // options by value and would miss later changes.
    server.options.probe_endpoint = server.bind + ":" + std::to_string(echo.local_endpoint().port());
    server.options.open_relay = [&server](uint32_t id, int seats, int members) {
      return server.open_relay(id, seats, members);
    };
    server.options.close_relay = [&server](uint32_t id) { server.close_relay(id); };
    server.rooms = std::make_unique<lobby::Rooms>(server.options);
    server.auth = std::make_unique<lobby::Auth>(discord);
    server.rooms->handle_for_session = [&server](const std::string &s) { return server.auth->handle_for_session(s); };
    accept_loop(acc);
    echo_loop(echo, std::make_shared<std::array<char, 512>>(), std::make_shared<udp::endpoint>());
    std::printf("lobby_server: ready tcp=%d udp=%d\n", acc.local_endpoint().port(), echo.local_endpoint().port());
    // Output to a pipe is buffered, so without the flush a waiting script would not see the ready
    // line.
    std::fflush(stdout);
    // Blocks here, since both loops keep renewing their work. An exception from a handler comes
    // out of this call into the catch below.
    server.io.run();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "lobby_server: %s\n", e.what());
    return 1;
  }
  return 0;
}
