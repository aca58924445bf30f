#include "imaging/io/ieurl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/classes/streams.h"
#include "tests/support/testsupport.h"

namespace {

using namespace std::chrono_literals;

struct ParseCase {
  const char* url;
  bool ok;
  int32_t type;
  const char* user;
  const char* password;
  const char* host;
  int32_t port;
  const char* path;
  const char* ftpPath;
};

TEST(URLParse, Table) {
  const std::vector<ParseCase> cases = {
      {"http://example.org/pics/a.jpg", true, 1, "", "", "example.org", 80, "/pics/a.jpg", "pics/a.jpg"},
      {"HTTP://Example.org/a.jpg", true, 1, "", "", "Example.org", 80, "/a.jpg", "a.jpg"},
      {"https://example.org:8443/a.png", true, 2, "", "", "example.org", 8443, "/a.png", "a.png"},
      {"https://example.org/a.png", true, 2, "", "", "example.org", 443, "/a.png", "a.png"},
      {"ftp://files.example.org/dir/pic.tif", true, 3, "", "", "files.example.org", 21, "/dir/pic.tif",
       "dir/pic.tif"},
      {"http://anna:secret@example.org/a.jpg", true, 1, "anna", "secret", "example.org", 80, "/a.jpg", "a.jpg"},
      {"ftp://anna:@example.org:2121/a.jpg", true, 3, "anna", "", "example.org", 2121, "/a.jpg", "a.jpg"},
      {"http://anna:p@ss@example.org/a.jpg", true, 1, "anna", "p@ss", "example.org", 80, "/a.jpg", "a.jpg"},
      {"http://example.org:abc/a.jpg", true, 1, "", "", "example.org", 80, "/a.jpg", "a.jpg"},
      {"http://example.org:/a.jpg", true, 1, "", "", "example.org", 80, "/a.jpg", "a.jpg"},
      {"https://example.org:x1/a.jpg", true, 2, "", "", "example.org", 80, "/a.jpg", "a.jpg"},
      {"http://[::1]:8080/a.jpg", true, 1, "", "", "[::1]", 8080, "/a.jpg", "a.jpg"},
      {"http://example.org/", true, 1, "", "", "example.org", 80, "/", ""},
      // failures
      {"http://example.org", false, 0, "", "", "", 0, "", ""},
      {"http://example.org:8080", false, 0, "", "", "", 0, "", ""},
      {"http://anna@example.org/a.jpg", false, 0, "", "", "", 0, "", ""},
      {"http:///a.jpg", false, 0, "", "", "", 0, "", ""},
      {"http://:8080/a.jpg", false, 0, "", "", "", 0, "", ""},
      {"http://anna:pw@/a.jpg", false, 0, "", "", "", 0, "", ""},
      {"http://example.org:65536/a.jpg", false, 0, "", "", "", 0, "", ""},
      {"http://example.org:99999999999999999999/a.jpg", false, 0, "", "", "", 0, "", ""},
      {"http://example.org:0/a.jpg", false, 0, "", "", "", 0, "", ""},
      {"http://exa\nmple.org/a.jpg", false, 0, "", "", "", 0, "", ""},
      {"http://example.org/a.jpg\r\nX-Injected: 1", false, 0, "", "", "", 0, "", ""},
      {"http://example.org/a b.jpg", false, 0, "", "", "", 0, "", ""},
      {"http://example.org?q/a.jpg", false, 0, "", "", "", 0, "", ""},
      {"file:///etc/passwd", false, 0, "", "", "", 0, "", ""},
      {"gopher://example.org/a", false, 0, "", "", "", 0, "", ""},
      {"", false, 0, "", "", "", 0, "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.url);
    TIEURLParts p;
    ASSERT_EQ(IEParseURL(c.url, p), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(p.Type, c.type);
    EXPECT_EQ(p.UserName, c.user);
    EXPECT_EQ(p.Password, c.password);
    EXPECT_EQ(p.Host, c.host);
    EXPECT_EQ(p.Port, c.port);
    EXPECT_EQ(p.Path, c.path);
    EXPECT_EQ(p.FtpPath, c.ftpPath);
  }
}

// The loopback server of loopbackserver.py, started for one test and ended with it.
class Server {
public:
  Server(const testsupport::TempDir& dir, bool tls = false) : dir_(dir) {
    if (!testsupport::HaveTool("python3")) return;
    std::string extra;
    if (tls) {
      if (!testsupport::HaveTool("openssl")) return;
      const std::string cert = CertFile(), key = (dir / "key.pem").string();
      if (!testsupport::RunSucceeds("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                    "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                                    testsupport::ShellQuote(key) + " -out " + testsupport::ShellQuote(cert) +
                                    " >/dev/null 2>&1"))
        return;
      extra = " " + testsupport::ShellQuote(cert) + " " + testsupport::ShellQuote(key);
    }
    const auto script = testsupport::DataDir().parent_path() / "imaging" / "io" / "loopbackserver.py";
    const std::string out = testsupport::RunCommand(
        "/usr/bin/python3 " + testsupport::ShellQuote(script.string()) + " " + testsupport::ShellQuote(PortFile()) + " " +
        testsupport::ShellQuote(LogFile()) + extra + " >/dev/null 2>&1 & echo $!");
    pid_ = std::stol(out.empty() ? "0" : out);
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::this_thread::sleep_for(50ms);
      const std::string p = testsupport::ReadFileBytes(PortFile());
      if (!p.empty()) port_ = std::stoi(p);
    }
  }
  ~Server() {
    if (pid_ > 0) testsupport::RunSucceeds("kill " + std::to_string(pid_) + " 2>/dev/null");
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool Up() const { return port_ != 0; }
  std::string URL(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string Authority() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Log() const { return testsupport::ReadFileBytes(LogFile()); }
  // The TLS server's own certificate, which it signed itself.
  std::string CertFile() const { return (dir_ / "cert.pem").string(); }

private:
  std::string PortFile() const { return (dir_ / "port").string(); }
  std::string LogFile() const { return (dir_ / "log").string(); }
  const testsupport::TempDir& dir_;
  long pid_ = 0;
  int port_ = 0;
};

// The 16 x 16 picture the server sends: red x * 16, green y * 16, blue (7x + 13y) mod 256.
void ExpectServedPicture(TIEBitmap& b) {
  ASSERT_EQ(b.GetWidth(), 16);
  ASSERT_EQ(b.GetHeight(), 16);
  for (int32_t y : {0, 5, 15})
    for (int32_t x : {0, 9, 15}) {
      const TRGB p = b.GetPixel24(x, y);
      EXPECT_EQ(p.r, x * 16);
      EXPECT_EQ(p.g, y * 16);
      EXPECT_EQ(p.b, (x * 7 + y * 13) % 256);
    }
}

class URLLoad : public testing::Test {
protected:
  void SetUp() override {
    saved_ = {IEURLConnectTimeout, IEURLStallTimeout};
    savedLimit_ = IEMaxDownloadSize;
    savedDeadline_ = IEURLTransferTimeout;
    IEURLConnectTimeout = 5;
    IEURLStallTimeout = 2;
    io_ = TVovidErIO::CreateFromBitmap(&bitmap_);
    io_->OnFinishWork = [this](TObject*) { ++finishes_; };
  }
  void TearDown() override {
    IEURLConnectTimeout = saved_.first;
    IEURLStallTimeout = saved_.second;
    IEMaxDownloadSize = savedLimit_;
    IEURLTransferTimeout = savedDeadline_;
  }
  // Loads and says whether the picture came; exactly one finish either way.
  bool Load(const std::string& url) {
    finishes_ = 0;
    bitmap_.Allocate(1, 1, ie24RGB);
    io_->SetAborting(false);
    io_->LoadFromFile(url);
    EXPECT_EQ(finishes_, 1) << url;
    return !io_->Aborting();
  }

  testsupport::TempDir dir_;
  TIEBitmap bitmap_;
  std::unique_ptr<TVovidErIO> io_;
  int finishes_ = 0;
  std::pair<int32_t, int32_t> saved_;
  int64_t savedLimit_ = 0;
  int32_t savedDeadline_ = 0;
};

TEST_F(URLLoad, LoopbackServerCases) {
  Server server(dir_);
  if (!server.Up()) GTEST_SKIP() << "python3 cannot run the loopback server";
  struct Case {
    const char* path;
    bool picture;
  };
  const std::vector<Case> cases = {
      {"/pic.png", true},     {"/chunked.png", true}, {"/missing.png", false}, {"/cut.png", false},
      {"/redirect", true},    {"/loop", false},       {"/toftp", false},       {"/stall.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Load(server.URL("http", c.path)), c.picture);
    if (c.picture) ExpectServedPicture(bitmap_);
  }
  EXPECT_NE(server.Log().find("agent=Mozilla/4.*"), std::string::npos);
}

TEST_F(URLLoad, NoSlashAfterHostMakesNoConnection) {
  Server server(dir_);
  if (!server.Up()) GTEST_SKIP() << "python3 cannot run the loopback server";
  EXPECT_FALSE(Load("http://" + server.Authority()));
  EXPECT_FALSE(Load("http://anna@" + server.Authority() + "/pic.png"));
  EXPECT_FALSE(Load("http://" + server.Authority() + "/pic\x01.png"));
  // The server was there all along; the abort flag the failures left does not stop the next load.
  finishes_ = 0;
  io_->LoadFromFile(server.URL("http", "/pic.png"));
  EXPECT_EQ(finishes_, 1);
  ASSERT_FALSE(io_->Aborting());
  const std::string log = server.Log();
  EXPECT_EQ(log.find("CONNECT"), log.rfind("CONNECT")) << log;
}

TEST_F(URLLoad, CredentialsOfTheAddressOrOfTheProxy) {
  Server server(dir_);
  if (!server.Up()) GTEST_SKIP() << "python3 cannot run the loopback server";
  ASSERT_TRUE(Load("http://anna:secret@" + server.Authority() + "/pic.png"));
  EXPECT_NE(server.Log().find("GET /pic.png auth=anna:secret proxyauth= "), std::string::npos) << server.Log();
  // Through a proxy (the same server) the address's host is never looked up,
  // and the proxy's credentials stand for the address's.
  io_->SetProxyAddress(server.Authority());
  io_->SetProxyUser("pu");
  io_->SetProxyPassword("pp");
  ASSERT_TRUE(Load("http://anna:secret@picture.invalid/pic.png"));
  const std::string log = server.Log();
  const size_t proxied = log.find("GET http://picture.invalid");
  ASSERT_NE(proxied, std::string::npos) << log;
  EXPECT_NE(log.find("/pic.png auth=pu:pp proxyauth=pu:pp", proxied), std::string::npos) << log;
}

TEST_F(URLLoad, SizeLimitEndsTheDownload) {
  Server server(dir_);
  if (!server.Up()) GTEST_SKIP() << "python3 cannot run the loopback server";
  IEMaxDownloadSize = 200;
  EXPECT_FALSE(Load(server.URL("http", "/pic.png")));
  EXPECT_FALSE(Load(server.URL("http", "/chunked.png")));
  IEMaxDownloadSize = 1 << 20;
  EXPECT_TRUE(Load(server.URL("http", "/chunked.png")));
}

// A server that sends a few bytes now and then is never stalled; the whole
// transfer's deadline ends it all the same.
TEST_F(URLLoad, ATransferThatIsNeverStalledStillMeetsItsDeadline) {
  Server server(dir_);
  if (!server.Up()) GTEST_SKIP() << "python3 cannot run the loopback server";
  IEURLTransferTimeout = 2;
  const struct {
    const char* path;
    bool picture;
  } cases[] = {
      {"/drip.png?seconds=0.2", true},
      {"/drip.png?seconds=10", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Load(server.URL("http", c.path)), c.picture);
    if (c.picture) ExpectServedPicture(bitmap_);
  }
}

// Once a transfer went over HTTPS, no redirect takes it back to plain HTTP:
// that request is never sent. The HTTPS server's certificate is trusted
// through a stand-in for the transfer library, which the downloads load once
// per process: so each run is a process of its own.
TEST_F(URLLoad, NoRedirectLeadsFromHTTPSBackToHTTP) {
  if (!testsupport::HaveTool("python3") || !testsupport::HaveTool("openssl"))
    GTEST_SKIP() << "python3 or openssl cannot run the loopback servers";
  const auto runCases = [this] {
    testsupport::TempDir secureDir;
    Server plain(dir_), secure(secureDir, true);
    EXPECT_TRUE(plain.Up() && secure.Up());
    if (plain.Up() && secure.Up()) {
      setenv("DUPLEXION_TEST_CA_FILE", secure.CertFile().c_str(), 1);
      EXPECT_TRUE(IELoadTransferLibrary(DUPLEXION_TEST_TRUSTING_CURL));
      // The control: the certificate is trusted, and redirects within HTTPS are followed.
      EXPECT_TRUE(Load(secure.URL("https", "/goto?" + secure.URL("https", "/pic.png"))));
      const struct {
        const char* name;
        std::string url;
        const char* last;  // the request the plain server must not see
      } cases[] = {
          {"from HTTPS to HTTP", secure.URL("https", "/goto?" + plain.URL("http", "/pic.png?case=1")),
           "GET /pic.png?case=1"},
          {"from HTTPS to HTTPS to HTTP",
           secure.URL("https", "/goto?" + secure.URL("https", "/goto?" + plain.URL("http", "/pic.png?case=2"))),
           "GET /pic.png?case=2"},
          {"from HTTP to HTTPS to HTTP",
           plain.URL("http", "/goto?" + secure.URL("https", "/goto?" + plain.URL("http", "/pic.png?case=3"))),
           "GET /pic.png?case=3"},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.url));
        EXPECT_EQ(plain.Log().find(c.last), std::string::npos) << plain.Log();
      }
    }
  };
  testsupport::InFreshProcess(runCases);
}

TEST_F(URLLoad, AbortFromAnotherThreadEndsAStalledTransfer) {
  Server server(dir_);
  if (!server.Up()) GTEST_SKIP() << "python3 cannot run the loopback server";
  IEURLStallTimeout = 30;
  finishes_ = 0;
  io_->SetAborting(false);
  std::thread loader([&] { io_->LoadFromURL(server.URL("http", "/stall.png")); });
  for (int i = 0; i < 200 && server.Log().find("GET /stall.png") == std::string::npos; ++i)
    std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  io_->SetAborting(true);
  loader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_TRUE(io_->Aborting());
  EXPECT_EQ(finishes_, 1);
}

TEST_F(URLLoad, SelfSignedCertificateIsRefused) {
  Server server(dir_, true);
  if (!server.Up()) GTEST_SKIP() << "python3 or openssl cannot run the TLS loopback server";
  EXPECT_FALSE(Load(server.URL("https", "/pic.png")));
  EXPECT_EQ(server.Log().find("GET /pic.png"), std::string::npos);
}

TEST_F(URLLoad, UnreachableServerFailsCleanly) {
  // A port nothing listens on: the connection is refused at once.
  EXPECT_FALSE(Load("http://127.0.0.1:9/pic.png"));
  EXPECT_FALSE(Load("ftp://127.0.0.1:9/pic.png"));
}

TEST_F(URLLoad, WithoutTheTransferLibraryEveryLoadFails) {
  Server server(dir_);
  if (!server.Up()) GTEST_SKIP() << "python3 cannot run the loopback server";
  IEUnbindWinINet();
  const bool loaded = Load(server.URL("http", "/pic.png"));
  IEBindWinINet();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(server.Log().find("CONNECT"), std::string::npos);
  EXPECT_TRUE(Load(server.URL("http", "/pic.png")));
}

TEST(URLDownload, ProgressFollowsTheContentLength) {
  testsupport::TempDir dir;
  Server server(dir);
  if (!server.Up()) GTEST_SKIP() << "python3 cannot run the loopback server";
  std::atomic<bool> aborting{false};
  std::vector<int32_t> reports;
  TMemoryStream dest;
  ASSERT_TRUE(IEDownloadURL(server.URL("http", "/pic.png"), dest, "", "", "",
                            [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr, &aborting));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 100);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  reports.clear();
  TMemoryStream chunked;
  ASSERT_TRUE(IEDownloadURL(server.URL("http", "/chunked.png"), chunked, "", "", "",
                            [&](TObject*, int32_t per) { reports.push_back(per); }, nullptr, &aborting));
  EXPECT_TRUE(reports.empty());  // no length, no percentage
  EXPECT_EQ(chunked.Size(), dest.Size());
}

TEST_F(URLLoad, WithoutTheTransferLibraryInstalledEveryLoadFailsAndNothingIsSent) {
  // The library loads once per process: the loader is pointed elsewhere in a
  // process of its own, before any download. One name no system has, and one
  // library that lacks the transfer functions.
  for (const char* name : {"libcurl.so.0-duplexion-absent", "libz.so.1"}) {
    SCOPED_TRACE(name);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          EXPECT_FALSE(IELoadTransferLibrary(name));
          {
            Server server(dir_);
            if (server.Up()) {
              EXPECT_FALSE(Load(server.URL("http", "/pic.png")));
              EXPECT_EQ(server.Log().find("GET"), std::string::npos) << server.Log();
            }
          }
          EXPECT_FALSE(Load("http://127.0.0.1:9/pic.png"));
          EXPECT_FALSE(IEWinINetBound());
          EXPECT_FALSE(IELoadTransferLibrary(IETransferLibraryName()));
          std::fflush(nullptr);
          std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
