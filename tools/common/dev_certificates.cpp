/*
 * Builds a self-signed CA and a localhost server certificate signed by it, writes both with their
 * keys as PEM files, and computes the public key pin of a certificate file. Keys and certificates
 * are made, signed and encoded in memory first, so a failure in any of those steps writes no file.
 * OpenSSL objects are held in owning pointers, and failures come back as an empty result with a
 * message in the optional error string. Both entry points clear OpenSSL's error queue first,
 * because the message is taken from its oldest entry.
 */
#include "tools/common/dev_certificates.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/atomic_file.h"

namespace devtools {
namespace {

// One deleter for the OpenSSL types used here; the overload is chosen by pointer type.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using CertPtr = std::unique_ptr<X509, Free>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Free>;
using BioPtr = std::unique_ptr<BIO, Free>;
using BnPtr = std::unique_ptr<BIGNUM, Free>;

// The oldest queued OpenSSL error as text, the queue emptied.
std::string OpenSslError(const char* what) {
  std::string text = what;
  // With nothing queued the text is just `what`.
  if (unsigned long code = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  ERR_clear_error();
  return text;
}

// Returns false in every case, so a bool function can return the call directly; a null `error`
// discards the text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

KeyPtr MakeKey() { return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

// `value` is in OpenSSL's configuration syntax. The context supplies the certificates that some
// values are derived from: "hash" needs the subject's public key already set, and "keyid" copies
// the issuer's subject key identifier.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  // X509_add_ext stores a copy, so `ext` is still freed here; -1 appends it.
  return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

// A certificate for `key` named `commonName`, valid from an hour ago (small
// clock differences) for `days` (or, `expired`, from two days ago until one
// day ago), with a random serial; not yet signed.
CertPtr NewCertificate(EVP_PKEY* key, const std::string& commonName, int days, bool expired = false) {
  CertPtr cert(X509_new());
  if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1) return nullptr;
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // Clears the sign bit of the leading byte, so 0xf3 becomes 0x73 and 127 random bits remain.
  serial[0] &= 0x7f;  // positive
  BnPtr bn(BN_bin2bn(serial, sizeof serial, nullptr));
  if (!bn || !BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()))) return nullptr;
  constexpr long kDay = 24 * 3600;
  // Offsets in seconds from now. For 30 days they are -3600 and 2592000; for an expired
  // certificate -172800 and -86400, whatever `days` says.
  const long from = expired ? -2 * kDay : -3600;
  const long until = expired ? -kDay : static_cast<long>(days) * kDay;
  if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), from) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), until))
    return nullptr;
  // This name belongs to the certificate, so the entry is added in place and nothing is freed
  // here.
  X509_NAME* name = X509_get_subject_name(cert.get());
  if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                 -1, -1, 0) != 1)
    return nullptr;
  if (X509_set_pubkey(cert.get(), key) != 1) return nullptr;
  return cert;
}

// Keys get mode 0600 from the start.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content, mode_t mode,
                         std::string* error) {
  engine::FileWriteOptions options;
  options.mode = mode;
  engine::FileWriteError failure;
  if (engine::WriteFileAtomically(path.string(), content, &failure, options)) return true;
  return Fail(error, failure.Describe(path.string()));
}

std::string BioText(BIO* bio) {
  // The memory stays with the BIO, so the text is copied out before the BIO is freed.
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return len > 0 ? std::string(data, static_cast<size_t>(len)) : std::string();
}

// An empty string means failure, which the caller checks before writing anything.
std::string CertPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
  return BioText(bio.get());
}

std::string KeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase are given, so the key is written unencrypted.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
  return BioText(bio.get());
}

}  // namespace

std::optional<DevCertificates> MakeDevCertificates(const std::string& folder, std::string* error,
                                                   const DevCertificateOptions& options) {
  ERR_clear_error();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    Fail(error, "cannot create folder " + folder + ": " + ec.message());
    return std::nullopt;
  }
  // Zero or a negative count becomes one day, for both certificates.
  const int days = options.validDays > 0 ? options.validDays : 1;

  KeyPtr caKey = MakeKey();
  KeyPtr serverKey = MakeKey();
  if (!caKey || !serverKey) {
    Fail(error, OpenSslError("cannot make an EC key"));
    return std::nullopt;
  }

  // The issuer is the CA's own subject, which makes it self-signed, and pathlen:0 lets it sign end
  // certificates but no further CA. Signing comes last because the signature covers the names and
  // extensions; X509_sign returns the signature's size, hence the test for <= 0.
  CertPtr ca = NewCertificate(caKey.get(), options.caName, days);
  if (!ca || X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get())) != 1 ||
      !AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
      !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      X509_sign(ca.get(), caKey.get(), EVP_sha256()) <= 0) {
    Fail(error, OpenSslError("cannot make the CA certificate"));
    return std::nullopt;
  }

  // Only this certificate can be made expired; the CA stays valid, so a client that trusts it sees
  // the expiry alone.
  CertPtr server = NewCertificate(serverKey.get(), "localhost", days, options.serverExpired);
  // The CA is passed as issuer so that the authority key identifier can copy its subject key
  // identifier, which must already be there: "always" makes a missing one an error. A malformed
  // serverNames value also fails here.
  if (!server || X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get())) != 1 ||
      !AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature") ||
      !AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExtension(server.get(), ca.get(), NID_subject_alt_name, options.serverNames.c_str()) ||
      !AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash") ||
      !AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
      X509_sign(server.get(), caKey.get(), EVP_sha256()) <= 0) {
    Fail(error, OpenSslError("cannot make the server certificate"));
    return std::nullopt;
  }

  const std::string caPem = CertPem(ca.get()), caKeyPem = KeyPem(caKey.get());
  const std::string serverPem = CertPem(server.get()), serverKeyPem = KeyPem(serverKey.get());
  if (caPem.empty() || caKeyPem.empty() || serverPem.empty() || serverKeyPem.empty()) {
    Fail(error, OpenSslError("cannot encode the certificates as PEM"));
    return std::nullopt;
  }

  const std::filesystem::path dir(folder);
  // Filled by position, so the order must match the fields of DevCertificates.
  DevCertificates out{(dir / "ca.pem").string(), (dir / "ca-key.pem").string(), (dir / "server.pem").string(),
                      (dir / "server-key.pem").string()};
  // Private keys are readable by their owner only, certificates by everyone. The chain stops at
  // the first failed write, whose message is reported; files written before it remain.
  if (!WriteFileAtomically(out.caKeyPath, caKeyPem, 0600, error) ||
      !WriteFileAtomically(out.serverKeyPath, serverKeyPem, 0600, error) ||
      !WriteFileAtomically(out.caCertPath, caPem, 0644, error) ||
      !WriteFileAtomically(out.serverCertPath, serverPem, 0644, error))
    return std::nullopt;
  return out;
}

// The pin is "sha256//" and the base64 SHA-256 of the DER public key, the form curl accepts for
// key pinning. It depends on the key alone, so a certificate renewed with the same key keeps its
// pin, while MakeDevCertificates makes new keys and so a new pin.
std::string PublicKeyPin(const std::string& certPemPath, std::string* error) {
  ERR_clear_error();
  BioPtr bio(BIO_new_file(certPemPath.c_str(), "r"));
  if (!bio) {
    // The reason comes from errno here, so the OpenSSL queue is only emptied.
    Fail(error, "cannot read certificate " + certPemPath + ": " + std::strerror(errno));
    ERR_clear_error();
    return {};
  }
  // Reads the first certificate in the file; later ones are ignored.
  CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) {
    Fail(error, OpenSslError(("not a PEM certificate: " + certPemPath).c_str()));
    return {};
  }
  // A null pointer makes i2d_PUBKEY allocate the buffer, which is then freed with OPENSSL_free.
  unsigned char* der = nullptr;
  const int len = i2d_PUBKEY(X509_get0_pubkey(cert.get()), &der);
  if (len <= 0) {
    Fail(error, OpenSslError("cannot encode the public key"));
    return {};
  }
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(der, static_cast<size_t>(len), digest);
  OPENSSL_free(der);
  // The 32 digest bytes become 44 characters plus a terminating zero, 45 in all. EVP_EncodeBlock
  // returns 44, without the zero, so the pin is 52 characters long.
  unsigned char b64[64];
  const int n = EVP_EncodeBlock(b64, digest, sizeof digest);
  return "sha256//" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

}  // namespace devtools
