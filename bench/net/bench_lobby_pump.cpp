// The lobby pump's cost per frame with 32 rooms listed, against one frame
// (16.7 ms): a loopback server sends the welcome and then a fresh 32-room
// list every 60th frame, as a browsing launcher sees it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "lobby/online/psx_lobby.h"
#include "net/vosk_ws.h"

namespace {

std::string frame(const std::string &t) {
  // A WebSocket header is at most 14 bytes, so 16 spare bytes hold it; the returned length then
  // trims the unused tail.
  std::vector<uint8_t> f(t.size() + 16);
  size_t n = vosk_ws_build_frame(1, t.data(), t.size(), 0, f.data(), f.size());
  return std::string((const char *)f.data(), n);
}

std::string room_list() {
  std::string rows;
  for (int i = 0; i < 32; i++)
    rows += std::string(i ? "," : "") + "{\"lobby_id\":\"room" + std::to_string(i) +
            "\",\"name\":\"Room number " + std::to_string(i) +
            "\",\"game_name\":\"Cinder Hollow\",\"game_version\":\"0.1.23\",\"player_count\":1,\"max_slots\":2,"
            "\"has_password\":false,\"host_country\":\"NL\",\"allow_spectators\":true,\"max_spectators\":4,"
            "\"spectator_count\":0,\"host_endpoint\":\"198.51.100." + std::to_string(i) +
            ":7777\",\"lan_endpoints\":[\"192.168.1." + std::to_string(i) + ":7777\"]}";
  return "{\"op\":\"lobby_list\",\"lobbies\":[" + rows + "],\"players\":[]}";
}

}  // namespace

int main() {
  // The port stays 0 in the zeroed address, so bind picks a free one and getsockname reads it back
  // for the client's URL. Listening starts before the client connects, so the connection can queue
  // even if the server thread is late.
  int lfd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(lfd, (sockaddr *)&a, sizeof a);
  listen(lfd, 1);
  socklen_t l = sizeof a;
  getsockname(lfd, (sockaddr *)&a, &l);
  const int frames = 6000;
  std::atomic<int> frame_no{0};
  std::atomic<bool> done{false};
  std::thread server([&] {
    int fd = accept(lfd, nullptr, nullptr);
    std::string req;
    // Reading one byte per recv stops exactly at the blank line and leaves later bytes in the
    // socket for the loop below.
    char c;
    while (req.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) req += c;
    auto p = req.find("Sec-WebSocket-Key: ") + 19;
    // Room for the 28 base64 characters of a SHA-1 digest and the terminating zero.
    char accept_key[29];
    vosk_ws_accept_key(req.substr(p, req.find("\r\n", p) - p).c_str(), accept_key);
    std::string out = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: " + std::string(accept_key) + "\r\n\r\n" +
                      frame("{\"op\":\"welcome\",\"player_id\":\"bench\"}");
    send(fd, out.data(), out.size(), 0);
    const std::string list = frame(room_list());
    // -1 differs from group 0, so the first list goes out without waiting for a frame; the fill
    // loop before the timed frames depends on it.
    int sent_for = -1;
    char sink[65536];
    while (!done) {
      int f = frame_no.load();
      // Frames 0 to 59 are group 0, 60 to 119 group 1. If the frames outrun this thread, a skipped
      // group gets no list.
      if (f / 60 != sent_for) {
        sent_for = f / 60;
        send(fd, list.data(), list.size(), 0);
      }
      pollfd q{fd, POLLIN, 0};
      // The 1 ms timeout paces the loop and limits how long a set done flag goes unnoticed;
      // reading drains what the client sends.
      if (poll(&q, 1, 1) == 1 && recv(fd, sink, sizeof sink, 0) <= 0) break;
    }
    close(fd);
  });
  psx_lobby_set_game_identity("Cinder Hollow", "0.1.23");
  psx_lobby_connect(("ws://127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str());
  double until = bench::now_seconds() + 5;
  while (psx_lobby_list_count() < 32 && bench::now_seconds() < until) psx_lobby_pump();
  double spent = 0;
  for (int f = 0; f < frames; f++) {
    frame_no = f;
    double t0 = bench::now_seconds();
    psx_lobby_pump();
    spent += bench::now_seconds() - t0;
    if (f % 60 == 59) usleep(200);  // let the next list arrive
  }
  const int rows = psx_lobby_list_count();
  done = true;
  psx_lobby_disconnect();
  // The thread uses main's locals by reference, so it has to end before they do and before lfd is
  // closed.
  server.join();
  close(lfd);
  const double per_frame = spent / frames;
  char what[96];
  snprintf(what, sizeof what, "pump cost per frame over 16.7 ms, %d rooms listed", rows);
  std::printf("lobby pump: %.1f us per frame\n", per_frame * 1e6);
  return bench::report("lobby_pump", per_frame / 0.0167, what, "max", 0.01);
}
