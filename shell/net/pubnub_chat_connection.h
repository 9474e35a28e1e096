#pragma once
// The component through which the scripts join and leave chat channels and
// receive what is published on them. It does nothing until SetConfig.
//
//   pubnub.origin          host (or host:port) of the pub/sub service, required
//   pubnub.subscribe_key   required
//   pubnub.publish_key     optional
//
// A channel moves: requested (subscribingChannels) -> subscribed (channels,
// on the Connected status) -> leaving (also in unSubscribingChannels) ->
// gone (leave confirmed). A failed leave leaves it subscribed and leaving.
//
// The event handler is registered with the client once, while at least one
// channel is requested or joined, so every message reaches the scripts once
// whatever the number of channels. A second SetConfig stops the first client
// and subscribes the new one to every channel that was requested or joined
// and not being left (they are requested again until it confirms them).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "lua/value.h"

namespace sdk {
class PubSubClient;
struct PubSubConfiguration;
struct SubscribeEventArgs;
}  // namespace sdk

namespace shell {

class PubnubChatConnection : public engine::Behaviour {
  APPCRADLE_OBJECT(PubnubChatConnection, engine::Behaviour)

 public:
  PubnubChatConnection();
  ~PubnubChatConnection() override;

  // Receives the JSON text of each message payload.
  lua::Function subscribeCallback;

  // Configures and makes the client (replacing an earlier one). A missing
  // setting or an empty user id is one error line and changes nothing.
  void SetConfig(const std::string& userId);
  void SubscribeToChannel(const std::string& channel);
  void UnsubscribeFromChannel(const std::string& channel);

  // The client's subscribe-event handler (public so an event can be handed
  // in directly).
  void OnSubscribeEvent(const sdk::SubscribeEventArgs& e);

  const std::vector<std::string>& channels() const { return m_channels; }
  const std::vector<std::string>& subscribingChannels() const { return m_subscribingChannels; }
  const std::vector<std::string>& unSubscribingChannels() const { return m_unSubscribingChannels; }
  sdk::PubSubClient* pubNub() const { return m_pubNub.get(); }
  const sdk::PubSubConfiguration* pubConfig() const { return m_pubConfig.get(); }
  bool handlerRegistered() const { return m_registration.has_value(); }

 protected:
  void OnDestroy() override;

 private:
  void Register();
  void Unregister();

  std::string PUBNUB_PUBLISH_KEY;
  std::string PUBNUB_SUBSCRIBE_KEY;
  std::unique_ptr<sdk::PubSubConfiguration> m_pubConfig;
  std::unique_ptr<sdk::PubSubClient> m_pubNub;
  std::vector<std::string> m_channels;
  std::vector<std::string> m_subscribingChannels;
  std::vector<std::string> m_unSubscribingChannels;
  std::optional<uint64_t> m_registration;
};

// Makes the component known to object templates (idempotent).
void RegisterPubnubChatConnection();

}  // namespace shell
