#include "tools/devserver/channel_endpoint.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

namespace devtools {

ChannelEndpoint::ChannelEndpoint(std::string greeting, Recorder record)
    : greeting_(std::move(greeting)), record_(std::move(record)) {}

ChannelEndpoint::~ChannelEndpoint() {
  if (server_) server_->Stop();
}

std::unique_ptr<ChannelEndpoint> ChannelEndpoint::Start(const DevCertificates& certs, std::string greeting,
                                                        Recorder record, std::string* error) {
  std::unique_ptr<ChannelEndpoint> endpoint(new ChannelEndpoint(std::move(greeting), std::move(record)));
  try {
    endpoint->server_ = std::make_unique<ChannelServer>(certs.serverCertPath, certs.serverKeyPath,
                                                        /*keepFrames=*/false);  // recorded by OnFrame
  } catch (const std::exception& e) {
    if (error) *error = std::string("cannot start the channel on 127.0.0.1: ") + e.what();
    return nullptr;
  }
  ChannelEndpoint* self = endpoint.get();
  endpoint->server_->SetFrameHandler([self](uint64_t connection, const std::string& target, const std::string& text) {
    self->OnFrame(connection, target, text);
  });
  return endpoint;
}

int ChannelEndpoint::PushToAll(std::string text) {
  const int open = server_->OpenConnections();
  server_->Push(std::move(text));
  return open;
}

bool ChannelEndpoint::IsLoginFrame(std::string_view text) {
  // With exceptions off, bad JSON parses to a discarded value, which fails the object test below.
  const auto frame = nlohmann::json::parse(text, nullptr, false);
  if (!frame.is_object()) return false;
  auto cmd = frame.find("cmd");
  return cmd != frame.end() && cmd->is_string() && cmd->get<std::string>() == "login";
}

void ChannelEndpoint::OnFrame(uint64_t connection, const std::string& target, const std::string& text) {
  RecordedRequest rec;
  rec.method = "WS";
  const size_t q = target.find('?');
  // Without a '?' q is npos, and substr then takes the whole target.
  rec.path = target.substr(0, q);
  if (q != std::string::npos) rec.query = target.substr(q + 1);
  rec.body = text;
  if (record_) record_(std::move(rec));
  if (!greeting_.empty() && IsLoginFrame(text)) server_->PushTo(connection, greeting_);
}

}  // namespace devtools
