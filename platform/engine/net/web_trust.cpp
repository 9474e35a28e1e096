// What https connections trust: the system store plus the extra CA file,
// the secure defaults every transfer gets, and the certificate handler
// whose public-key pin each https transfer applies (StartCurl).
#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "engine/net/web_transfers.h"

namespace engine {

void WebTransfers::SetExtraCaFile(std::string path) {
  for (X509* cert : extraCerts_) X509_free(cert);
  extraCerts_.clear();
  caStoreStale_ = true;
  CloseIdleConnections();  // a connection trusted under the old file must not be reused
  extraCaFile_ = std::move(path);
  if (extraCaFile_.empty()) return;
  ERR_clear_error();
  BIO* bio = BIO_new_file(extraCaFile_.c_str(), "r");
  if (!bio) {
    Log::Error("WebRequest: cannot read CA file '" + extraCaFile_ + "': " + std::strerror(errno));
    ERR_clear_error();
    return;
  }
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) extraCerts_.push_back(cert);
  BIO_free(bio);
  ERR_clear_error();  // the read that ended the loop
  if (extraCerts_.empty()) Log::Error("WebRequest: no PEM certificate in CA file '" + extraCaFile_ + "'");
}

void WebTransfers::AddExtraCertificates(SSL_CTX* ctx) const {
  X509_STORE* store = SSL_CTX_get_cert_store(ctx);
  for (X509* cert : extraCerts_) X509_STORE_add_cert(store, cert);  // a duplicate is harmless
  ERR_clear_error();
}

CURLcode WebTransfers::OnSslContext(CURL*, void* sslContext, void*) {
  Get().AddExtraCertificates(static_cast<SSL_CTX*>(sslContext));
  return CURLE_OK;
}

CertificateCheck::~CertificateCheck() = default;
std::string CertificateCheck::PinnedPublicKey() const { return {}; }

void WebRequest::ApplySecureDefaults(void* curlEasyHandle, bool https) {
  CURL* e = static_cast<CURL*>(curlEasyHandle);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // An https request never continues in the clear.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (WebTransfers::Get().hasExtraCertificates()) {
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &WebTransfers::OnSslContext);
    // A cached store would outlive a change of the extra CA file.
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  }
}

void WebRequest::SetExtraCaFile(std::string pemPath) { WebTransfers::Get().SetExtraCaFile(std::move(pemPath)); }
const std::string& WebRequest::extraCaFile() { return WebTransfers::Get().extraCaFile(); }

}  // namespace engine
