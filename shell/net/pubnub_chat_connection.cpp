#include "shell/net/pubnub_chat_connection.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/time.h"
#include "lua/stack.h"
#include "sdk/pubsub/json.h"
#include "sdk/pubsub/pubsub_client.h"

namespace shell {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Removes one occurrence; a name that is not in the list is ignored, so callers need not check
// first.
void EraseFirst(std::vector<std::string>& list, const std::string& s) {
  auto it = std::find(list.begin(), list.end(), s);
  if (it != list.end()) list.erase(it);
}

// The current UTC date and time as "MM/dd/yyyy HH:mm:ss".
std::string UtcNowText() {
  const std::time_t seconds = static_cast<std::time_t>(engine::Time::UtcMillis() / 1000);
  std::tm t{};
  gmtime_r(&seconds, &t);
  char text[80];  // room for any int the fields may hold
  // tm_mon counts from 0 and tm_year from 1900, so 5 January 2024 is held as 0 and 124 and prints
  // as 01/05/2024.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

}  // namespace

PubnubChatConnection::PubnubChatConnection() = default;
PubnubChatConnection::~PubnubChatConnection() = default;

// The registration is dropped without a remove call because the client goes with it. Later
// subscribe or unsubscribe calls end at their null check.
void PubnubChatConnection::OnDestroy() {
  // Stops the loop; nothing of it reaches this component afterwards.
  m_registration.reset();
  m_pubNub.reset();
}

void PubnubChatConnection::SetConfig(const std::string& userId) {
  auto config = std::make_unique<sdk::PubSubConfiguration>();
  try {
    const engine::Settings& settings = engine::Platform::settings();
    PUBNUB_SUBSCRIBE_KEY = settings.RequireString("pubnub.subscribe_key");
    PUBNUB_PUBLISH_KEY = settings.GetString("pubnub.publish_key");
    config->origin = settings.RequireString("pubnub.origin");
  } catch (const engine::SettingsError& e) {
    engine::Log::Error(std::string("PubnubChatConnection.SetConfig: ") + e.what());
    return;
  }
  config->subscribeKey = PUBNUB_SUBSCRIBE_KEY;
  config->publishKey = PUBNUB_PUBLISH_KEY;
  config->userId = userId;
  config->secure = true;
  config->reconnectionPolicy = sdk::ReconnectionPolicy::Linear;
  config->logVerbosity = sdk::LogVerbosity::None;
  if (userId.empty()) {
    engine::Log::Error("PubnubChatConnection.SetConfig: the user id is empty");
    return;
  }
  engine::Log::Info("uuid = " + engine::Log::Value(config->userId));

  // Built before the lists or the first client are touched, so an exception from the constructor
  // leaves both in use.
  auto client = std::make_unique<sdk::PubSubClient>(*config);
  // Channels of the first client move to the new one; pending leaves are
  // settled with the first client, which goes now.
  std::vector<std::string> carried;
  // With a and b joined, b being left and c requested, carried becomes a, c.
  for (const auto& c : m_channels)
    if (!Contains(m_unSubscribingChannels, c) && !Contains(carried, c)) carried.push_back(c);
  for (const auto& c : m_subscribingChannels)
    if (!Contains(carried, c)) carried.push_back(c);
  // The id belongs to the first client; if it stayed set, Register would return early and the new
  // client would have no handler.
  m_registration.reset();
  m_pubNub = std::move(client);
  m_pubConfig = std::move(config);
  m_channels.clear();
  m_unSubscribingChannels.clear();
  // Nothing is joined on the new client yet, so the carried names wait here for its Connected
  // status.
  m_subscribingChannels = carried;
  if (!carried.empty()) {
    Register();
    m_pubNub->Subscribe(carried);
  }
}

// m_registration doubles as the flag that a handler exists, so repeated calls add no second one.
void PubnubChatConnection::Register() {
  if (m_registration || !m_pubNub) return;
  engine::Ref<PubnubChatConnection> self(this);
  m_registration = m_pubNub->AddSubscribeCallback([self](const sdk::SubscribeEventArgs& e) {
    // Lock gives nothing once the component is gone, and the event is then dropped.
    if (auto alive = self.Lock()) alive->OnSubscribeEvent(e);
  });
}

// Clearing the id lets a later Register add the handler again.
void PubnubChatConnection::Unregister() {
  if (m_registration && m_pubNub) m_pubNub->RemoveSubscribeCallback(*m_registration);
  m_registration.reset();
}

void PubnubChatConnection::SubscribeToChannel(const std::string& channel) {
  if (!m_pubNub) {
    engine::Log::Error("cs func: subscribeToChannel, m_pubNub = null");
    return;
  }
  if (Contains(m_channels, channel)) {
    engine::Log::Info("already subscribed.");
    return;
  }
  if (Contains(m_subscribingChannels, channel)) {
    engine::Log::Info("subscribing");
    return;
  }
  if (channel.empty()) {
    engine::Log::Error("PubnubChatConnection.SubscribeToChannel: the channel name is empty");
    return;
  }
  // The name is listed and the handler registered before the request goes out, so a Connected
  // status finds both in place.
  m_subscribingChannels.push_back(channel);
  Register();
  m_pubNub->Subscribe({channel});
}

void PubnubChatConnection::UnsubscribeFromChannel(const std::string& channel) {
  if (!m_pubNub) {
    engine::Log::Error("cs func: unsubscribeFromChannel, m_pubNub = null");
    return;
  }
  if (Contains(m_unSubscribingChannels, channel)) return;
  // Marked before the test below, so this channel no longer counts as staying. With a and b
  // joined, leaving a keeps the handler for b; leaving b as well removes it.
  m_unSubscribingChannels.push_back(channel);
  // The handler stays while any channel is requested or joined and not being left.
  const auto staying = [this](const std::string& c) { return !Contains(m_unSubscribingChannels, c); };
  if (std::none_of(m_channels.begin(), m_channels.end(), staying) &&
      std::none_of(m_subscribingChannels.begin(), m_subscribingChannels.end(), staying))
    Unregister();

  engine::Ref<PubnubChatConnection> self(this);
  m_pubNub->Unsubscribe({channel}, [self](const sdk::LeaveResult& result, const sdk::PubSubStatus& status) {
    PubnubChatConnection* c = self.Get();
    if (!c) return;
    if (status.error) {
      engine::Log::Error("Unsubscribe Error: " + std::to_string(status.statusCode) + " " +
                         engine::Log::Value(status.errorText) + " " + sdk::StatusCategoryName(status.category));
      return;
    }
    engine::Log::Info("DateTime " + UtcNowText() + ", In Unsubscribe, result: " + engine::Log::Value(result.message));
    for (const auto& left : status.affectedChannels) {
      EraseFirst(c->m_channels, left);
      EraseFirst(c->m_unSubscribingChannels, left);
      // A channel left before it was confirmed is out of the client's loop:
      // no Connected status will come for it.
      EraseFirst(c->m_subscribingChannels, left);
    }
  });
}

// An event may carry a status, a message or both, so the two parts are tested separately.
void PubnubChatConnection::OnSubscribeEvent(const sdk::SubscribeEventArgs& e) {
  engine::Log::Info("subscribe callback");
  if (e.status) {
    using C = sdk::StatusCategory;
    switch (e.status->category) {
      case C::Acknowledgment: engine::Log::Info("Acknowledgment"); break;
      // The one category that changes the channel lists.
      case C::Connected:
        engine::Log::Info("Connected");
        for (const auto& c : e.status->affectedChannels) {
          m_channels.push_back(c);
          EraseFirst(m_subscribingChannels, c);
        }
        break;
      case C::Reconnected: engine::Log::Info("Reconnected"); break;
      case C::Disconnected: engine::Log::Info("Disconnected"); break;
      case C::BadRequest: engine::Log::Info("BadRequest"); break;
      case C::MalformedResponse: engine::Log::Info("Malformed"); break;
      default: break;
    }
  }
  if (e.messageResult) {
    const std::string text = sdk::JsonSerializer::SerializeToJsonString(e.messageResult->payload);
    // Until a script sets the function, payloads are dropped here.
    if (subscribeCallback.valid()) subscribeCallback.Call(text);
  }
}

}  // namespace shell
