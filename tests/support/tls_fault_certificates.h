#pragma once
// Certificates for TLS that must fail, made once per test program: a server
// certificate whose validity ended, one for another host name, one from a
// CA nobody trusts, and a good one for comparison. `trustedCas` is a PEM
// file holding the CAs of the good, expired and other-host sets, so only
// the fault itself is refused.
#include <string>

#include "tools/common/dev_certificates.h"

namespace testsupport {

struct TlsFaultCertificates {
  devtools::DevCertificates good, expired, otherHost, untrusted;
  std::string trustedCas;
};

const TlsFaultCertificates& TlsFaults();

}  // namespace testsupport
