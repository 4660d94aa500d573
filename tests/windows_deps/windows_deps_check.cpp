// Proves the Windows builds of libcurl and SQLite link and work on Windows (or wine): prints
// curl_version() and sqlite3_libversion(); checks that libcurl does TLS through Schannel with
// Windows' certificate store, that SQLite keeps Debian's build options and writes a database
// in WAL mode; given a URL, posts a JSON body there and expects it echoed back.
// Exit status 0 when everything held, 1 otherwise, each failure named on stderr.
#include <curl/curl.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

int failures = 0;

void Expect(bool held, const std::string& failure) {
  if (held) return;
  std::fprintf(stderr, "windows_deps_check: %s\n", failure.c_str());
  ++failures;
}

void CheckCurlBuild() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  const std::string tls = info->ssl_version != nullptr ? info->ssl_version : "";
  Expect(tls.find("Schannel") != std::string::npos,
         "libcurl's TLS is \"" + tls + "\", not Schannel");
  // A CA file or folder compiled in (the build machine's) would make libcurl hand Schannel
  // that file instead of letting it use Windows' certificate store.
  Expect(info->age >= CURLVERSION_NINTH, "libcurl does not report its CA file and folder");
  if (info->age < CURLVERSION_NINTH) return;
  Expect(info->cainfo == nullptr, std::string("libcurl has a built-in CA file: ") +
                                      (info->cainfo != nullptr ? info->cainfo : ""));
  Expect(info->capath == nullptr, std::string("libcurl has a built-in CA folder: ") +
                                      (info->capath != nullptr ? info->capath : ""));
}

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// Runs one statement and returns the first column of its last row ("" when it has none).
std::string QueryText(sqlite3* db, const char* sql) {
  std::string text;
  char* error = nullptr;
  auto keep = [](void* out, int columns, char** values, char**) {
    *static_cast<std::string*>(out) = columns > 0 && values[0] != nullptr ? values[0] : "";
    return 0;
  };
  if (sqlite3_exec(db, sql, keep, &text, &error) != SQLITE_OK) {
    Expect(false, std::string(sql) + ": " + (error != nullptr ? error : "failed"));
    sqlite3_free(error);
  }
  return text;
}

// A database file in WAL mode, as qmlite keeps its store: on Windows that takes SQLite's
// file locks and its shared-memory mapping, not only its parser.
void CheckSqlite(const char* path) {
  Expect(sqlite3_threadsafe() == 1, "SQLite is not built serialized (SQLITE_THREADSAFE=1)");
  Expect(sqlite3_compileoption_used("SECURE_DELETE") == 1,
         "SQLite lacks Debian's build options (no SECURE_DELETE)");
  std::remove(path);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open(path, &raw);
  std::unique_ptr<sqlite3, CloseDatabase> db(raw);
  Expect(opened == SQLITE_OK, std::string("sqlite3_open ") + path + ": " + sqlite3_errstr(opened));
  if (opened != SQLITE_OK) return;
  Expect(QueryText(db.get(), "PRAGMA journal_mode=WAL") == "wal", "SQLite refused WAL mode");
  QueryText(db.get(), "CREATE TABLE t(x TEXT); INSERT INTO t VALUES ('stored')");
  Expect(QueryText(db.get(), "SELECT x FROM t") == "stored", "SQLite lost a row it stored");
}

size_t Collect(char* data, size_t size, size_t count, void* reply) {
  static_cast<std::string*>(reply)->append(data, size * count);
  return size * count;
}

// One POST as the program makes them; the listener answers 200 with the body it received.
void CheckPost(const char* url) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Content-type: application/json"), &curl_slist_free_all);
  Expect(easy != nullptr && headers != nullptr, "curl_easy_init failed");
  if (easy == nullptr || headers == nullptr) return;
  const std::string body = R"({"check":"windows","n":1})";
  std::string reply;
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy.get(), CURLOPT_URL, url);
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, static_cast<void*>(&reply));
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, 30L);
  const CURLcode rc = curl_easy_perform(easy.get());
  Expect(rc == CURLE_OK,
         std::string("POST ") + url + ": " + (error[0] != '\0' ? error : curl_easy_strerror(rc)));
  if (rc != CURLE_OK) return;
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  Expect(status == 200, std::string("POST ") + url + ": status " + std::to_string(status));
  Expect(reply == body, "the listener echoed \"" + reply + "\", not \"" + body + "\"");
  std::printf("POST %s: status %ld, %zu bytes echoed\n", url, status, reply.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: windows_deps_check [URL]\n");
    return 2;
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "windows_deps_check: curl_global_init failed\n");
    return 1;
  }
  std::printf("%s\nSQLite %s\n", curl_version(), sqlite3_libversion());
  CheckCurlBuild();
  CheckSqlite("windows_deps_check.db");
  if (argc == 2) CheckPost(argv[1]);
  curl_global_cleanup();
  return failures == 0 ? 0 : 1;
}
