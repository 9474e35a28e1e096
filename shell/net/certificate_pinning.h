#pragma once
// The certificate check of every API request: the platform's standard TLS
// validation (chain and host name, always on in the engine) and, when the
// build pins a server public key (tls.pinned_public_key), that key too.
#include <string>

#include "engine/net/web_request.h"

namespace shell {

class AcceptAllCertificatesSignedWithASpecificKeyPublicKey : public engine::CertificateCheck {
 public:
  // The pin configured in the settings (VHConst::PINNED_PUBLIC_KEY()).
  AcceptAllCertificatesSignedWithASpecificKeyPublicKey();
  // libcurl's form: "sha256//<base64>" entries joined by ";", "" for none.
  explicit AcceptAllCertificatesSignedWithASpecificKeyPublicKey(std::string pinnedPublicKey)
      : pinnedPublicKey_(std::move(pinnedPublicKey)) {}

  std::string PinnedPublicKey() const override { return pinnedPublicKey_; }

 private:
  std::string pinnedPublicKey_;
};

}  // namespace shell
