/*
 * Runs a small TCP or TLS server whose answers are scripted per connection. Serve opens the
 * listening socket and starts an acceptor thread, which gives each accepted socket its own thread
 * running Connection; that reads a request head, asks the plan for an answer and plays its steps.
 * One mutex guards the socket list, the thread list and the stop flag, which the destructor uses
 * to break off pauses and blocked reads before joining.
 */
#include "support/fault_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace testsupport {
namespace {

// Writing to a connection the client dropped must fail, not end the program.
void BlockSigpipe() {
  // The mask belongs to the calling thread, so each server thread sets it for itself; MSG_NOSIGNAL
  // covers only plain sends, not the writes SSL_write makes.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 101: return "Switching Protocols";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

FaultServer::FaultServer(Plan plan, std::optional<FaultTls> tls) : plan_(std::move(plan)) {
  if (tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, tls->certPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, tls->keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
      if (ctx) SSL_CTX_free(ctx);
      ERR_clear_error();
      throw std::runtime_error("FaultServer: cannot load " + tls->certPath);
    }
    ssl_ = ctx;
  }
  Serve();
}

std::unique_ptr<FaultServer> FaultServer::Silent() {
  std::unique_ptr<FaultServer> server(new FaultServer());
  // Has to be set before Serve starts the threads that read it; plan_ stays empty, as a silent
  // connection never reaches it.
  server->silent_ = true;
  server->Serve();
  return server;
}

void FaultServer::Serve() {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int pipeFds[2];
  // The port is left at 0, so bind picks a free one and getsockname writes it back into addr.
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_, 64) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error("FaultServer: cannot listen on 127.0.0.1");
  port_ = ntohs(addr.sin_port);
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  acceptor_ = std::thread([this] {
    BlockSigpipe();
    for (;;) {
      pollfd fds[2] = {{listen_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      std::lock_guard lock(mutex_);
      // Pairs with the destructor's first locked block: a socket is either in live_ before the
      // shutdown loop runs, or is closed here.
      if (stopping_) {
        ::close(fd);
        return;
      }
      live_.push_back(fd);
      threads_.emplace_back([this, fd] { Connection(fd); });
    }
  });
}

FaultServer::~FaultServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Unblocks reads, writes and TLS handshakes in the connection threads.
    for (int fd : live_) ::shutdown(fd, SHUT_RDWR);
  }
  stopped_.notify_all();
  if (wakeWrite_ >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
  }
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined without it, since every connection thread needs the
    // mutex to finish. The acceptor is joined first, so no thread can be added after the swap.
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
  for (int fd : {listen_, wakeRead_, wakeWrite_})
    if (fd >= 0) ::close(fd);
  if (ssl_) SSL_CTX_free(static_cast<SSL_CTX*>(ssl_));
}

bool FaultServer::Pause(double seconds) {
  std::unique_lock lock(mutex_);
  stopped_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_; });
  return !stopping_;
}

void FaultServer::Connection(int fd) {
  BlockSigpipe();
  SSL* ssl = nullptr;
  auto finish = [&] {
    // SSL_set_fd leaves the socket owned by the caller, so SSL_free does not close it and the
    // close below is the only one.
    if (ssl) SSL_free(ssl);
    std::lock_guard lock(mutex_);
    // Closed under the lock: the destructor never shuts down a reused number.
    live_.erase(std::remove(live_.begin(), live_.end(), fd), live_.end());
    ::close(fd);
  };
  if (silent_) {
    Pause(3600);
    return finish();
  }
  if (ssl_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ssl_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      ERR_clear_error();
      return finish();
    }
  }
  auto read = [&](char* buf, int size) -> int {
    return ssl ? SSL_read(ssl, buf, size) : static_cast<int>(::recv(fd, buf, static_cast<size_t>(size), 0));
  };
  auto write = [&](const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // Bounded so that the count fits an int; 150000 bytes go out as 65536, 65536 and 18928 if
      // every write takes its whole chunk.
      const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 16));
      const int n = ssl ? SSL_write(ssl, bytes.data() + done, chunk)
                        : static_cast<int>(::send(fd, bytes.data() + done, static_cast<size_t>(chunk), MSG_NOSIGNAL));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
  std::string head;
  char buf[4096];
  // Stops at the blank line, at 64 KiB or when the client ends; a cut-off head still goes to the
  // plan as long as it has a byte.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < (1u << 16)) {
    const int n = read(buf, sizeof buf);
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  if (head.empty()) return finish();  // the client went without asking
  // Runs on the connection's thread without the lock, so a plan with shared state must do its own
  // locking.
  const FaultAnswer answer = plan_(head);
  bool ok = true;
  for (const FaultStep& step : answer.steps) {
    if ((step.pauseSeconds > 0 && !Pause(step.pauseSeconds)) || !write(step.bytes)) {
      ok = false;
      break;
    }
  }
  // A broken-off answer skips both branches, as SSL_shutdown must not follow a fatal write error.
  // The held read ends when the client closes or the destructor shuts the socket down.
  if (ok && answer.hold) {
    while (read(buf, sizeof buf) > 0) {
    }
  } else if (ok && ssl) {
    SSL_shutdown(ssl);
  }
  ERR_clear_error();
  finish();
}

std::string FaultServer::Url(const std::string& path, const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string FaultServer::Head(int status, std::optional<size_t> contentLength, const std::string& extraHeaders) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\nConnection: close\r\n";
  // Given 0, the header is still sent; only an empty optional omits it. Each extra header must
  // bring its own line ending, as the blank line follows directly.
  if (contentLength) head += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
  return head + extraHeaders + "\r\n";
}

std::string FaultServer::WebSocketUpgrade(const std::string& requestHead) {
  std::string key;
  const std::string name = "sec-websocket-key:";
  // Only the copy is lowered, for finding the name; positions match, and the key is cut from the
  // original because its case counts.
  std::string lower = requestHead;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (size_t at = lower.find(name); at != std::string::npos) {
    const size_t start = requestHead.find_first_not_of(' ', at + name.size());
    key = requestHead.substr(start, requestHead.find("\r\n", start) - start);
  }
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  unsigned char accept[64];
  const int n = EVP_EncodeBlock(accept, digest, static_cast<int>(length));
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         std::string(reinterpret_cast<char*>(accept), static_cast<size_t>(n)) + "\r\n\r\n";
}

std::unique_ptr<FaultServer> FaultServer::WebSocketPeer(std::string after, bool hold, FaultTls tls) {
  return std::make_unique<FaultServer>(
      [after = std::move(after), hold](const std::string& head) {
        return FaultAnswer{{{0, WebSocketUpgrade(head)}, {0, after}}, hold};
      },
      std::move(tls));
}

std::string FaultServer::TextFrameHeader(uint64_t length) {
  std::string header = "\x81";
  header += static_cast<char>(127);  // a 64-bit length follows
  // Most significant byte first: 300 gives six zero bytes, then 0x01 0x2c.
  for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>((length >> shift) & 0xff);
  return header;
}

FaultServer::Plan FaultServer::Always(FaultAnswer answer) {
  return [answer = std::move(answer)](const std::string&) { return answer; };
}

}  // namespace testsupport
