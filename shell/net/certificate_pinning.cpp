/*
 * Copies the configured pin at construction, so later settings changes do not reach existing
 * handlers.
 */
#include "shell/net/certificate_pinning.h"

#include "shell/net/vh_const.h"

namespace shell {

AcceptAllCertificatesSignedWithASpecificKeyPublicKey::AcceptAllCertificatesSignedWithASpecificKeyPublicKey()
    : pinnedPublicKey_(VHConst::PINNED_PUBLIC_KEY()) {}

}  // namespace shell
