#pragma once
// Development TLS material: a throw-away CA and a server certificate for the
// loopback names, so the development server and the tests can run real TLS
// with validation on (the client trusts the CA through tls.ca_file).
#include <optional>
#include <string>

namespace devtools {

struct DevCertificates {
  std::string caCertPath;      // PEM; the file to trust
  std::string caKeyPath;       // PEM, mode 0600
  std::string serverCertPath;  // PEM; signed by the CA
  std::string serverKeyPath;   // PEM, mode 0600
};

struct DevCertificateOptions {
  int validDays = 30;
  std::string caName = "appcradle development CA";
  // The names the server certificate is for (its subjectAltName).
  std::string serverNames = "IP:127.0.0.1,DNS:localhost";
  // A server certificate whose validity ended a day ago (tests of refusal).
  bool serverExpired = false;
};

// Makes a fresh CA (EC P-256 key, self-signed) and a server certificate for
// "127.0.0.1" and "localhost" (subjectAltName IP and DNS; options may name
// others) signed by it, and
// writes them into `folder` (made if missing) as ca.pem, ca-key.pem,
// server.pem and server-key.pem, replacing older files. Nullopt and a
// one-line error on failure.
std::optional<DevCertificates> MakeDevCertificates(const std::string& folder, std::string* error,
                                                   const DevCertificateOptions& options = {});

// The public-key pin of a PEM certificate file in the form a pinned-key
// setting takes: "sha256//" + base64 of the SHA-256 of its SubjectPublicKeyInfo.
// Empty and an error on failure.
std::string PublicKeyPin(const std::string& certPemPath, std::string* error);

}  // namespace devtools
