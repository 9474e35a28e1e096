// The development certificate maker: a CA that verifies the server
// certificate for both loopback names, private keys readable by the owner only.
#include "tools/common/dev_certificates.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <memory>

#include "support/test_player.h"

namespace {

// Makes development certificates in a temporary folder and examines them with OpenSSL directly,
// instead of trusting what the maker reports. ReadCert loads a PEM file into a Cert, whose deleter
// is this struct, and Verifies runs a chain check with a single CA as the trust root. The tests
// cover the normal pair, the independence of two runs, errors, and the options for other names or
// an expired certificate.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, X509Free>;

// Gives null both when the file cannot be opened and when it holds no certificate, so callers
// assert on the result before using it.
Cert ReadCert(const std::string& path) {
  BIO* bio = BIO_new_file(path.c_str(), "r");
  if (!bio) return nullptr;
  Cert cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return cert;
}

// Chain check of `leaf` against `ca` alone, for the given purpose.
bool Verifies(X509* leaf, X509* ca) {
  X509_STORE* store = X509_STORE_new();
  // The store takes its own reference, so the caller's Cert still owns the CA after the store is
  // freed.
  X509_STORE_add_cert(store, ca);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf, nullptr);
  X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
  // Failure can be 0 or negative; comparing with 1 keeps an error from counting as success.
  const bool ok = X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok;
}

mode_t Mode(const std::string& path) {
  // Zeroed first: if stat fails the mode reads as 0, which does not match the expected 0600.
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

}  // namespace

TEST(DevCertificates, ServerCertificateVerifiesForTheLoopbackNames) {
  testsupport::TempDir dir;
  std::string error;
  // The tls folder does not exist yet, so the maker has to create it.
  auto certs = devtools::MakeDevCertificates((dir.path() / "tls").string(), &error);
  ASSERT_TRUE(certs) << error;
  EXPECT_EQ(certs->caCertPath, (dir.path() / "tls" / "ca.pem").string());
  Cert ca = ReadCert(certs->caCertPath), server = ReadCert(certs->serverCertPath);
  ASSERT_TRUE(ca && server);
  EXPECT_TRUE(Verifies(server.get(), ca.get()));
  EXPECT_EQ(X509_check_ca(ca.get()), 1);
  EXPECT_EQ(X509_check_ca(server.get()), 0);
  EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_NE(X509_check_host(server.get(), "example.test", 0, 0, nullptr), 1);
  EXPECT_EQ(Mode(certs->caKeyPath), 0600u);
  EXPECT_EQ(Mode(certs->serverKeyPath), 0600u);
}

TEST(DevCertificates, EachCallMakesANewCaAndPinsDiffer) {
  testsupport::TempDir a, b;
  std::string error;
  auto first = devtools::MakeDevCertificates(a.str(), &error);
  auto second = devtools::MakeDevCertificates(b.str(), &error);
  ASSERT_TRUE(first && second) << error;
  Cert ca1 = ReadCert(first->caCertPath), server2 = ReadCert(second->serverCertPath);
  // Both CAs come from the same code, but the first must not vouch for the second one's server.
  EXPECT_FALSE(Verifies(server2.get(), ca1.get()));
  const std::string pin1 = devtools::PublicKeyPin(first->serverCertPath, &error);
  const std::string pin2 = devtools::PublicKeyPin(second->serverCertPath, &error);
  // 32 bytes make 11 groups of 3, the last one padded, and each group becomes 4 characters: 44.
  EXPECT_EQ(pin1.size(), 8u + 44u);  // "sha256//" + base64 of 32 bytes
  EXPECT_NE(pin1, pin2);
}

TEST(DevCertificates, ErrorsNameThePath) {
  testsupport::TempDir dir;
  const std::string blocker = dir.Write("file", "x");
  std::string error;
  // A path below a regular file cannot be created, which forces the failure.
  EXPECT_FALSE(devtools::MakeDevCertificates(blocker + "/tls", &error));
  EXPECT_NE(error.find(blocker + "/tls"), std::string::npos) << error;
  EXPECT_EQ(devtools::PublicKeyPin(blocker, &error), "");
  EXPECT_NE(error.find(blocker), std::string::npos) << error;
}

TEST(DevCertificates, OptionsNameOtherHostsOrMakeAnExpiredServerCertificate) {
  testsupport::TempDir dir;
  std::string error;
  devtools::DevCertificateOptions options;
  options.serverNames = "DNS:other.example.test";
  options.serverExpired = true;
  auto certs = devtools::MakeDevCertificates(dir.str(), &error, options);
  ASSERT_TRUE(certs) << error;
  Cert ca = ReadCert(certs->caCertPath), server = ReadCert(certs->serverCertPath);
  ASSERT_TRUE(ca && server);
  // Checks the signature alone and ignores dates. Together with the failed chain check below, it
  // shows that the certificate is refused although the CA did sign it.
  EXPECT_EQ(X509_verify(server.get(), X509_get0_pubkey(ca.get())), 1);  // signed by it, though not valid now
  EXPECT_FALSE(Verifies(server.get(), ca.get()));
  EXPECT_EQ(X509_check_host(server.get(), "other.example.test", 0, 0, nullptr), 1);
  // The given names replace the loopback names instead of adding to them.
  EXPECT_NE(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
  EXPECT_LT(X509_cmp_current_time(X509_get0_notAfter(server.get())), 0);  // ended
  EXPECT_GT(X509_cmp_current_time(X509_get0_notAfter(ca.get())), 0);      // the CA is still good
}
