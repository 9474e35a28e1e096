#pragma once
// The device's push registration token: asked of the messaging SDK at
// start-up (Init, from WebRequestManager::OnInit) and handed to the API
// server once the player has logged in (SendTokenToServer, from
// WebRequestManager::loginReceived). The token is never written to the log.
#include <string>

#include "sdk/firebase_messaging.h"

namespace shell {

class FirebaseManager {
 public:
  // The last token received ("" before one); safe to read from any thread.
  static std::string tokenStr();

  // Starts the SDK's dependency check; when it reports "available",
  // subscribes OnTokenReceived and OnMessageReceived (once, however often
  // Init runs). Any other status is one error line with its name.
  static void Init();
  // The SDK's handlers: they only log and store, on whichever thread the
  // SDK calls them.
  static void OnTokenReceived(const sdk::TokenReceivedEventArgs& token);
  static void OnMessageReceived(const sdk::MessageReceivedEventArgs& e);
  // Sends "got_device_token" with "token=<escaped token>&GCM=1" when a token
  // is stored and a WebRequestManager is registered; otherwise nothing.
  static void SendTokenToServer();

  // Forgets the token and the subscriptions (tests; a fresh process).
  static void ResetForTests();
};

}  // namespace shell
