/*
 * Makes four certificate sets on the first call and hands the same ones to later callers. Each set
 * has its own subfolder, and the CAs of three of them are joined into one bundle.
 */
#include "support/tls_fault_certificates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_player.h"

namespace testsupport {

const TlsFaultCertificates& TlsFaults() {
  // Declared before certs, so it exists when the sets are written and is destroyed after them.
  static TempDir dir;  // removed at exit
  static const TlsFaultCertificates certs = [] {
    TlsFaultCertificates c;
    auto make = [](const std::string& folder, devtools::DevCertificateOptions options) {
      std::string error;
      auto made = devtools::MakeDevCertificates(folder, &error, options);
      // A failure marks the running test and leaves an empty set in place; it is not tried again
      // on later calls.
      if (!made) ADD_FAILURE() << error;
      return made.value_or(devtools::DevCertificates{});
    };
    c.good = make(dir.str() + "/good", {});
    devtools::DevCertificateOptions expired;
    expired.serverExpired = true;
    c.expired = make(dir.str() + "/expired", expired);
    devtools::DevCertificateOptions other;
    other.serverNames = "DNS:other.example.test";
    c.otherHost = make(dir.str() + "/other-host", other);
    c.untrusted = make(dir.str() + "/untrusted", {});
    std::string bundle;
    for (const auto* set : {&c.good, &c.expired, &c.otherHost}) {
      std::ifstream in(set->caCertPath);
      std::stringstream ss;
      ss << in.rdbuf();
      bundle += ss.str();
    }
    c.trustedCas = dir.Write("trusted-cas.pem", bundle);
    return c;
  }();
  return certs;
}

}  // namespace testsupport
