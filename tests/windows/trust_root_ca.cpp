// Adds a certificate (a PEM file) to the local machine's root store, as an administrator
// does with certutil -addstore Root: the HTTPS runs under wine then trust the test's own
// CA through the system store, which is where libcurl's Schannel looks.
//   trust_root_ca.exe CA.pem
#include <windows.h>
// wincrypt.h stands on the types of windows.h.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "trust_root_ca: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_root_ca CA.pem\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream pem;
  pem << file.rdbuf();
  const std::string text = pem.str();
  if (!file || text.empty()) return Fail("cannot read the certificate file");
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    return Fail("not a PEM certificate");
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()),
                            CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr)) {
    return Fail("not a PEM certificate");
  }
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (store == nullptr) return Fail("cannot open the local machine's root store");
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  const int status = added ? 0 : Fail("cannot add the certificate");
  CertCloseStore(store, 0);
  return status;
}
