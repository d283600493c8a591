#include "web/http_request.h"
#include "web/http_url.h"

#include <gtest/gtest.h>

namespace qev::web {
namespace {

THttpUrl Url(const std::string &address) {
  const std::optional<THttpUrl> url = SplitUrl(address);
  EXPECT_TRUE(url) << address;
  return url.value_or(THttpUrl{});
}

TEST(HttpUrl, SplitsSchemeCredentialsHostPortAndPath) {
  const THttpUrl full = Url("http://joe:secret@example.org:8080/tp/0192.ini?x=1");
  EXPECT_EQ(full.Scheme, "http");
  EXPECT_EQ(full.User, "joe");
  EXPECT_EQ(full.Password, "secret");
  EXPECT_EQ(full.Host, "example.org");
  EXPECT_EQ(full.Port, "8080");
  EXPECT_EQ(full.Path, "/tp/0192.ini?x=1");

  const THttpUrl bare = Url("example.org");
  EXPECT_EQ(bare.Scheme, "http");
  EXPECT_EQ(bare.Port, "80");
  EXPECT_EQ(bare.Path, "/");

  const THttpUrl v6 = Url("http://[::1]:81/a");
  EXPECT_EQ(v6.Host, "::1");
  EXPECT_EQ(v6.Port, "81");
  EXPECT_EQ(Url("https://h/x").Scheme, "https");
  EXPECT_FALSE(SplitUrl("http:///path"));
  EXPECT_FALSE(SplitUrl("http://[::1/x"));
}

TEST(HttpUrl, RefusesTextThatCouldSplitTheRequest) {
  EXPECT_TRUE(SafeUrlText("http://h/a?b=c"));
  EXPECT_FALSE(SafeUrlText("http://h/a b"));
  EXPECT_FALSE(SafeUrlText("http://h/a\r\nX-Evil: 1"));
  EXPECT_FALSE(SafeUrlText(std::string("http://h/\x01")));
  EXPECT_TRUE(SafeHeaderText("Mozilla/4.0 (compatible; Synapse)"));
  EXPECT_TRUE(SafeHeaderText("a\tb"));
  EXPECT_FALSE(SafeHeaderText("a\rb"));
  EXPECT_FALSE(SafeHeaderText("a\nb"));
  EXPECT_FALSE(SafeHeaderText(std::string("a\x7f")));
}

TEST(HttpUrl, Base64PadsToGroupsOfFour) {
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

THttpRequestSettings Plain() {
  THttpRequestSettings settings;
  settings.UserAgent = "Mozilla/4.0 (compatible; Synapse)";
  return settings;
}

TEST(HttpRequest, DirectRequestOnPort80) {
  EXPECT_EQ(JoinRequest(BuildRequestLines(Url("http://example.org/tp/0192.ini"), Plain())),
            "GET /tp/0192.ini HTTP/1.0\r\n"
            "Host: example.org\r\n"
            "Connection: close\r\n"
            "User-Agent: Mozilla/4.0 (compatible; Synapse)\r\n"
            "\r\n");
}

TEST(HttpRequest, EveryLineInItsPlace) {
  THttpRequestSettings settings = Plain();
  settings.RangeStart = 100;
  settings.RangeEnd = 199;
  settings.Cookies = {{"a", "1"}, {"b", "2"}};
  settings.ProxyHost = "proxy";
  settings.ProxyPort = "3128";
  settings.ProxyUser = "pu";
  settings.ProxyPass = "pp";
  settings.Extra = {"Accept: */*"};
  EXPECT_EQ(JoinRequest(BuildRequestLines(Url("http://u:p@example.org:8080/x"), settings)),
            "GET http://example.org:8080/x HTTP/1.0\r\n"
            "Host: example.org:8080\r\n"
            "Proxy-Authorization: Basic " +
                Base64("pu:pp") +
                "\r\n"
                "Authorization: Basic " +
                Base64("u:p") +
                "\r\n"
                "Connection: close\r\n"
                "Cookie: a=1; b=2\r\n"
                "Range: bytes=100-199\r\n"
                "User-Agent: Mozilla/4.0 (compatible; Synapse)\r\n"
                "Accept: */*\r\n"
                "\r\n");
}

TEST(HttpRequest, ProxyFormNamesPort80AndTheV6HostInBrackets) {
  THttpRequestSettings settings;
  settings.ProxyHost = "proxy";
  settings.UserName = "joe";
  settings.Password = "pw";
  const std::vector<std::string> lines = BuildRequestLines(Url("http://[::1]/a"), settings);
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(lines[0], "GET http://[::1]:80/a HTTP/1.0");
  EXPECT_EQ(lines[1], "Host: [::1]");
  // A proxy without a user sends no proxy credentials; the settings' user stands in for the
  // address's.
  EXPECT_EQ(lines[2], "Authorization: Basic " + Base64("joe:pw"));
  EXPECT_EQ(lines[3], "Connection: close");
}

TEST(HttpRequest, StarPathAndOpenRange) {
  THttpRequestSettings settings;
  settings.RangeStart = 5;
  const std::vector<std::string> lines = BuildRequestLines(Url("http://h:81/*"), settings);
  EXPECT_EQ(lines[0], "GET * HTTP/1.0");
  EXPECT_EQ(lines[1], "Host: h:81");
  EXPECT_EQ(lines.back(), "Range: bytes=5-");
}

TEST(HttpRequest, EndsWithOneEmptyLineAndRefusesControlCharacters) {
  EXPECT_EQ(JoinRequest({"GET / HTTP/1.0", ""}), "GET / HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(SafeRequestLines({"GET / HTTP/1.0", "User-Agent: a b"}));
  EXPECT_FALSE(SafeRequestLines({"GET / HTTP/1.0", "X: a\r\nInjected: 1"}));
}

} // namespace
} // namespace qev::web
