/*
 * Accepts TCP connections on an io_context and takes each one that is not stalled through a TLS
 * handshake, an HTTP upgrade request and the WebSocket accept, then loops reading frames into the
 * shared Records. Pushes, closes and drops go the other way: the public methods post a closure to
 * the io_context, which walks the live sessions there. Session state, the session list and the
 * stall flag are touched on that one thread and need no lock, while Records and the frame handler
 * are shared with callers and have mutexes.
 */
#include "tools/common/channel_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <thread>
#include <utility>

namespace devtools {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

struct ChannelServer::Impl {
  using tcp = boost::asio::ip::tcp;
  using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

  // The server holds only weak pointers to a session. Completion handlers capture self, so once a
  // chain of operations ends without starting another, the session and its socket go.
  class Session : public std::enable_shared_from_this<Session> {
   public:
    Session(Impl& server, tcp::socket socket, uint64_t id)
        : server_(server), ws_(std::move(socket), server.ctx), id_(id) {}

    uint64_t id() const { return id_; }

    void Start() {
      ws_.next_layer().async_handshake(boost::asio::ssl::stream_base::server,
                                       [self = shared_from_this()](boost::system::error_code ec) {
                                         if (!ec) self->ReadRequest();
                                       });
    }
    // Before the handshake has completed, frames and a close wait for it.
    void Send(std::string data, bool binary) {
      if (ended_) return;
      writes_.emplace_back(std::move(data), binary);
      // A stream takes one write at a time, so only a push into an empty queue starts one. Of A
      // then B, A makes the size 1 and is written; B makes it 2 and is started by A's completion.
      if (open_ && writes_.size() == 1) DoWrite();
    }
    void Close(int code) {
      if (ended_) return;
      if (!open_) {
        // Zero means no close is waiting; a later call before the opening replaces the code.
        closeOnOpen_ = code;
        return;
      }
      // The pending read receives the client's answer and leads to Ended, so this handler only
      // keeps the session alive.
      ws_.async_close(websocket::close_reason(static_cast<uint16_t>(code)),
                      [self = shared_from_this()](boost::system::error_code) {});
    }
    // Pending operations complete with an error, and the failed read then lowers the open count.
    // Errors are ignored because the socket may already be closed.
    void Drop() {
      boost::system::error_code ignored;
      beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
      beast::get_lowest_layer(ws_).socket().close(ignored);
    }

   private:
    Records& records() { return server_.records; }

    void ReadRequest() {
      beast::http::async_read(ws_.next_layer(), buffer_, request_,
                              [self = shared_from_this()](boost::system::error_code ec, size_t) {
                                if (!ec) self->Accept();
                              });
    }
    void Accept() {
      ws_.async_accept(request_, [self = shared_from_this()](boost::system::error_code ec) {
        if (ec) return;
        self->open_ = true;
        {
          // Released before Changed(): a waiter holds waitMutex while its condition takes this
          // mutex through a getter, so nesting the two the other way round here could deadlock.
          std::lock_guard lock(self->records().mutex);
          self->records().handshakes.push_back({std::string(self->request_.target()),
                                                std::string(self->request_[beast::http::field::host]),
                                                std::string(self->request_[beast::http::field::user_agent])});
          ++self->records().open;
        }
        self->records().Changed();
        self->Read();
        // Frames sent during the handshake were only queued, so their first write has to be
        // started here.
        if (!self->writes_.empty()) self->DoWrite();
        if (self->closeOnOpen_) self->Close(self->closeOnOpen_);
      });
    }
    void Read() {
      ws_.async_read(buffer_, [self = shared_from_this()](boost::system::error_code ec, size_t size) {
        if (ec) return self->Ended(ec);
        std::string text = beast::buffers_to_string(self->buffer_.data());
        // Without this the next message would be appended to the last: "ab" then "cd" would be
        // read as "abcd".
        self->buffer_.consume(size);
        {
          std::lock_guard lock(self->records().mutex);
          if (self->records().keepFrames) self->records().received.push_back(text);
        }
        self->records().Changed();
        if (auto handler = self->server_.frameHandler()) handler(self->id_, std::string(self->request_.target()), text);
        self->Read();
      });
    }
    // Called when a read fails. The open_ check pairs the decrement with the increment made in
    // Accept.
    void Ended(boost::system::error_code ec) {
      if (!open_) return;
      open_ = false;
      ended_ = true;
      {
        std::lock_guard lock(records().mutex);
        --records().open;
        // Only a closing handshake yields a code; a dropped connection ends with another error and
        // adds none.
        if (ec == websocket::error::closed) records().clientCloseCodes.push_back(ws_.reason().code);
      }
      records().Changed();
    }
    void DoWrite() {
      ws_.binary(writes_.front().second);
      // The buffer points into the front element, which must therefore stay queued until
      // completion. Appending to a deque keeps references to its elements valid, so Send may add
      // frames meanwhile.
      ws_.async_write(boost::asio::buffer(writes_.front().first),
                      [self = shared_from_this()](boost::system::error_code ec, size_t) {
                        self->writes_.pop_front();
                        if (ec) {
                          self->writes_.clear();
                          return;
                        }
                        if (!self->writes_.empty()) self->DoWrite();
                      });
    }

    Impl& server_;
    Stream ws_;
    beast::flat_buffer buffer_;
    beast::http::request<beast::http::string_body> request_;
    std::deque<std::pair<std::string, bool>> writes_;
    const uint64_t id_;
    bool open_ = false;
    bool ended_ = false;
    int closeOnOpen_ = 0;
  };

  Impl(Records& r, const std::string& certPath, const std::string& keyPath, bool keepFrames)
      : records(r), ctx(boost::asio::ssl::context::tls_server), acceptor(ioc) {
    records.keepFrames = keepFrames;  // before the thread starts
    // These calls throw on failure, which must happen before the thread exists: destroying a
    // joinable std::thread terminates the process.
    ctx.use_certificate_chain_file(certPath);
    ctx.use_private_key_file(keyPath, boost::asio::ssl::context::pem);
    const tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    // Queued before the thread starts, because run() returns at once when there is no work.
    Accept();
    thread = std::thread([this] { ioc.run(); });
  }

  void Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop(). A frame
    // handler must not call this, as the thread cannot join itself.
    if (!thread.joinable()) return;
    ioc.stop();
    thread.join();
  }

  template <class F>
  void Post(F fn) {
    boost::asio::post(ioc, std::move(fn));
  }

  // Sessions still alive (the server's thread only).
  std::vector<std::shared_ptr<Session>> Live() {
    std::vector<std::shared_ptr<Session>> out;
    for (auto it = sessions.begin(); it != sessions.end();) {
      if (auto s = it->lock()) {
        out.push_back(std::move(s));
        ++it;
      } else {
        it = sessions.erase(it);
      }
    }
    return out;
  }

  void Accept() {
    acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
      if (ec) return;
      {
        std::lock_guard lock(records.mutex);
        ++records.accepted;
      }
      records.Changed();
      if (stall) {
        stalled.push_back(std::move(socket));
      } else {
        // Ids start at 1 and are not reused; a stalled connection takes none.
        auto session = std::make_shared<Session>(*this, std::move(socket), ++lastSessionId);
        sessions.push_back(session);
        session->Start();
      }
      Accept();
    });
  }

  // A copy, so the handler runs without the lock and may be replaced meanwhile.
  FrameHandler frameHandler() {
    std::lock_guard lock(handlerMutex);
    return handler;
  }

  Records& records;
  std::mutex handlerMutex;
  FrameHandler handler;
  uint64_t lastSessionId = 0;
  // The connections still pending when the server stops go with the
  // io_context, before the TLS context they use.
  boost::asio::ssl::context ctx;
  // Running this on a second thread would need strands or locks around the sessions.
  boost::asio::io_context ioc{1};
  tcp::acceptor acceptor;
  std::vector<std::weak_ptr<Session>> sessions;
  // Held open but never read, even after stalling is switched off. Declared after ioc so that the
  // sockets are destroyed before it.
  std::vector<tcp::socket> stalled;
  bool stall = false;
  std::thread thread;
};

ChannelServer::ChannelServer(const std::string& certPath, const std::string& keyPath, bool keepFrames)
    : impl_(std::make_unique<Impl>(records_, certPath, keyPath, keepFrames)) {
  port_ = impl_->acceptor.local_endpoint().port();
}

ChannelServer::~ChannelServer() { Stop(); }

void ChannelServer::Stop() { impl_->Stop(); }

void ChannelServer::PushBinary(std::string bytes) {
  // The raw pointer stays valid because the thread is joined before Impl is destroyed. Sessions
  // are looked up when the closure runs, not when the push is made.
  impl_->Post([impl = impl_.get(), bytes = std::move(bytes)] {
    for (auto& s : impl->Live()) s->Send(bytes, true);
  });
}

// One closure queues the whole batch, so frames from a concurrent push cannot land between its
// frames.
void ChannelServer::PushMany(std::vector<std::string> frames) {
  impl_->Post([impl = impl_.get(), frames = std::move(frames)] {
    for (auto& s : impl->Live())
      for (auto& f : frames) s->Send(f, false);
  });
}

void ChannelServer::CloseAll(int code) {
  impl_->Post([impl = impl_.get(), code] {
    for (auto& s : impl->Live()) s->Close(code);
  });
}

void ChannelServer::DropAll() {
  impl_->Post([impl = impl_.get()] {
    for (auto& s : impl->Live()) s->Drop();
  });
}

// Takes effect at once rather than through the io_context. A call already running uses its own
// copy, so the old handler may still be executing after this returns.
void ChannelServer::SetFrameHandler(FrameHandler handler) {
  std::lock_guard lock(impl_->handlerMutex);
  impl_->handler = std::move(handler);
}

void ChannelServer::PushTo(uint64_t connection, std::string text) {
  impl_->Post([impl = impl_.get(), connection, text = std::move(text)] {
    for (auto& s : impl->Live())
      if (s->id() == connection) s->Send(text, false);
  });
}

void ChannelServer::SetStall(bool stall) {
  // Applies to connections whose accept completes after this closure has run.
  impl_->Post([impl = impl_.get(), stall] { impl->stall = stall; });
}

}  // namespace devtools
