// The way out through a proxy: each policy against a CONNECT proxy on loopback, whose own record proves
// which requests went through it.
#include "foundation/DiagnosticLog.h"
#include "foundation/Error.h"
#include "net/CurlUrl.h"
#include "net/HttpClient.h"
#include "net/HttpText.h"
#include "net/ProxyPolicy.h"
#include "net/ProxyRoute.h"
#include "tests/support/Errors.h"
#include "tests/support/Recorders.h"
#include "tests/support/SquidProxy.h"
#include "tests/support/TestConnectProxy.h"
#include "tests/support/TestHttpsServer.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace varno {
namespace {

using testing::HasSubstr;

struct Way {
    const char* name;
    const char* proxyCredentials;                                     // what the proxy demands; "" for nothing
    std::function<ProxyPolicy(const std::string& proxy)> policy;      // given the proxy's address
    std::function<std::string(const test::TestHttpsServer&)> address; // which name of the server is asked
    bool throughTheProxy;
    const char* failure; // a part of the message, or "" when the request succeeds
    bool loggedViaProxy; // the request's line in the diagnostic log names a proxy, not the direct way
};

TEST(Proxy, EachPolicyTakesItsWayOut)
{
    const auto byName = [](const test::TestHttpsServer& server) { return server.baseUrl(); };
    const auto explicitly = [](const std::string& proxy) { return proxyPolicyFrom(proxy, "test"); };
    const auto withAccount = [](const std::string& account, bool basicAllowed) {
        return [=](const std::string& proxy) {
            ProxyPolicy policy = proxyPolicyFrom("http://" + account + "@" + proxy.substr(7), "test");
            policy.basicAllowed = basicAllowed;
            return policy;
        };
    };
    const std::vector<Way> ways{
        {"direct", "", [](const std::string&) { return proxyPolicyFrom("direct", "test"); }, byName, false, "", false},
        {"explicit", "", explicitly, byName, true, "", true},
#ifndef _WIN32
        {"system", "", [](const std::string&) { return proxyPolicyFrom("system", "test"); }, byName, true, "", true},
        {"system, the host left out", "", [](const std::string&) { return proxyPolicyFrom("system", "test"); },
         [](const test::TestHttpsServer& server) { return server.baseUrlByAddress(); }, false, "", false},
#endif
        {"Basic, allowed, with the account in the address", "agent:p@ss w0rd", withAccount("agent:p%40ss%20w0rd", true),
         byName, true, "", true},
        {"Basic, not allowed: nothing sent", "agent:p@ss w0rd", withAccount("agent:p%40ss%20w0rd", false), byName, true,
         "ne propose que l'authentification Basic", true},
        {"Basic, allowed, a wrong password", "agent:p@ss w0rd", withAccount("agent:wrong%20w0rd", true), byName, true,
         "a refusé le compte", true},
        {"a 407 and no account", "agent:secret", explicitly, byName, true, "aucun compte n'est indiqué", true},
        {"an unreachable proxy", "", [](const std::string&) { return proxyPolicyFrom("http://127.0.0.1:1", "test"); },
         byName, false, "connexion au serveur impossible (", true},
    };
    QTemporaryDir folder;
    const QString logFile = QDir(folder.path()).filePath("diagnostic.log");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        test::TestHttpsServer server;
        server.setHandler(
            [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
        test::TestConnectProxy proxy(way.proxyCredentials);
        qputenv("https_proxy", QByteArray::fromStdString(proxy.address())); // the machine's settings on Linux
        qputenv("no_proxy", "example.test, .127.0.0.1");
        HttpClientOptions options;
        options.extraCaCertificates = test::testCaCertificates();
        options.proxy = way.policy(proxy.address());
        HttpClient client(options);
        const std::string url = way.address(server) + "/x";
        ASSERT_TRUE(startDiagnosticLog(logFile));
        if (*way.failure == '\0') {
            EXPECT_EQ(bodyText(client.send({.url = url})), "ok");
        } else {
            EXPECT_THAT(test::varnoErrorOf([&] { client.send({.url = url}); }), HasSubstr(way.failure));
        }
        stopDiagnosticLog();
        const std::string log = test::readFileBytes(logFile.toStdString());
        const std::string lastLine = log.substr(log.rfind("varno.http"));
        EXPECT_THAT(lastLine, HasSubstr(way.loggedViaProxy ? "; via http://127.0.0.1:" : "; direct ;"));
        EXPECT_THAT(log, testing::Not(HasSubstr("w0rd")));
        qunsetenv("https_proxy");
        qunsetenv("no_proxy");
        const std::vector<test::TestConnectProxy::Connect> connects = proxy.connects();
        EXPECT_EQ(!connects.empty(), way.throughTheProxy);
        if (!connects.empty()) {
            EXPECT_EQ(connects.back().target, url.substr(8, url.rfind('/') - 8)); // host:port, as the address has it
            const std::string credentials = way.proxyCredentials;
            EXPECT_EQ(connects.back().tunnelled, *way.failure == '\0');
            const std::string basic = "Basic " + QByteArray::fromStdString(credentials).toBase64().toStdString();
            if (!credentials.empty() && *way.failure == '\0') {
                EXPECT_EQ(connects.back().authorization, basic);
            }
            const bool sentBasic = std::any_of(connects.begin(), connects.end(), [](const auto& connect) {
                return connect.authorization.starts_with("Basic ");
            });
            EXPECT_EQ(sentBasic, way.policy(proxy.address()).basicAllowed); // never without IT's leave
        }
    }
}

// An account against a proxy that checks a real NTLM handshake (squid with Samba's ntlm_auth), whether it
// offers NTLM alone or Negotiate before it, as most Windows proxies do; the account's reserved characters
// written as %XX. Under Wine, through Windows' SSPI, which asks Samba's ntlm_auth in its turn.
TEST(Proxy, AnAccountServesNtlmWhereverTheProxyOffersIt)
{
    const test::SquidProxy ntlm("p@ss: x", false);
    const test::SquidProxy negotiate("p@ss: x", true);
    if (!ntlm.running() || !negotiate.running()) {
        GTEST_SKIP() << "squid or Samba's ntlm_auth is missing (scripts/setup installs them)";
    }
    test::TestHttpsServer server;
    server.setHandler(
        [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
#ifdef _WIN32
    // Without an account Windows answers as the logged-on user, whom the proxy does not know.
    const char* const noAccount = "que la session Windows de l'utilisateur n'a pas pu donner";
#else
    const char* const noAccount = "aucun compte n'est indiqué";
#endif
    struct Row {
        const char* name;
        const test::SquidProxy& proxy;
        const char* account;
        const char* failure; // "" when the request succeeds
    };
    for (const Row& row : {Row{"NTLM alone", ntlm, "DOMAIN%5Calice:p%40ss%3A%20x@", ""},
                           Row{"Negotiate and NTLM", negotiate, "DOMAIN%5Calice:p%40ss%3A%20x@", ""},
                           Row{"a wrong password", negotiate, "DOMAIN%5Calice:p%40ss%3A%20y@", "a refusé le compte"},
                           Row{"no account", ntlm, "", noAccount}}) {
        SCOPED_TRACE(row.name);
        HttpClientOptions options;
        options.extraCaCertificates = test::testCaCertificates();
        options.proxy = proxyPolicyFrom("http://" + std::string(row.account) + row.proxy.address(), "test");
        HttpClient client(options);
        if (*row.failure == '\0') {
            EXPECT_EQ(bodyText(client.send({.url = server.baseUrl() + "/x"})), "ok");
        } else {
            EXPECT_THAT(test::varnoErrorOf([&] { client.send({.url = server.baseUrl() + "/x"}); }),
                        HasSubstr(row.failure));
        }
    }
    EXPECT_THAT(ntlm.accessLog(), HasSubstr("alice")); // the account squid accepted
    EXPECT_THAT(negotiate.accessLog(), HasSubstr("alice"));
}

// Every value that names no usable proxy is refused, whether IT wrote it as the policy or the system's
// settings hold it: a request never goes direct in its place.
TEST(ProxyPolicy, AValueThatNamesNoProxyIsRefusedWithItsSourceAndNoCredentials)
{
    const std::string tooLong = "http://proxy.example:8080/" + std::string(2000, 'a');
    for (const std::string& value :
         {std::string("ftp://proxy.example:21"), std::string("http://:8080"),
          std::string("https://user:secret@proxy.example:443"), std::string("http://proxy.example:8080/path"),
          std::string("http://a:99999"), std::string("http://user:se/cret@proxy.example:80"), std::string("::::"),
          tooLong}) {
        SCOPED_TRACE(value.substr(0, 40));
        const std::string told = test::varnoErrorOf([&] { proxyPolicyFrom(value, "HKLM\\SOFTWARE\\Module_Varno"); });
        EXPECT_THAT(told, HasSubstr("(HKLM\\SOFTWARE\\Module_Varno) n'est pas compris"));
        EXPECT_THAT(test::varnoErrorOf([&] { proxiesFromList(value, "https", "https_proxy"); }),
                    HasSubstr("(https_proxy) n'est pas compris"));
        EXPECT_THAT(told, testing::Not(HasSubstr("secret")));
        EXPECT_LT(told.size(), 600U);
    }
    for (const char* value : {"http://proxy.example", "proxy.example:8080", "oui"}) { // the policy wants all of it
        EXPECT_THAT(test::varnoErrorOf([&] { proxyPolicyFrom(value, "test"); }), HasSubstr("n'est pas compris"));
    }
    EXPECT_TRUE(proxyAuthAllowsBasic(" Basic ", "test"));
    EXPECT_FALSE(proxyAuthAllowsBasic("ntlm", "test") || proxyAuthAllowsBasic("", "test"));
    EXPECT_THAT(test::varnoErrorOf([] { proxyAuthAllowsBasic("digest", "ProxyAuth"); }),
                HasSubstr("(ProxyAuth) n'est pas compris"));
}

// What Windows and configuration scripts answer, and the lists that leave hosts out.
TEST(ProxyRoute, ListsAndExclusionsAsWindowsAndUnixWriteThem)
{
    using Proxies = std::vector<std::string>;
    const auto shown = [](const std::string& list) {
        Proxies displays;
        for (const ProxyAddress& proxy : proxiesFromList(list, "https", "test")) {
            displays.push_back(proxy.display);
        }
        return displays;
    };
    EXPECT_EQ(shown("a:80;b:8080"), (Proxies{"http://a:80", "http://b:8080"}));
    EXPECT_EQ(shown("PROXY a:80; DIRECT"), (Proxies{"http://a:80", ""}));
    EXPECT_EQ(shown("http=a:80;https= b:443 "), (Proxies{"http://b:443"}));
    EXPECT_EQ(shown("http=a:80"), Proxies{});
    EXPECT_EQ(shown("[::1]:3128;B.Example"), (Proxies{"http://[::1]:3128", "http://b.example:1080"}));
    const std::vector<ProxyAddress> account =
        proxiesFromList("http://DOMAIN%5Calice:p%40ss%3A%20w@a:80", "https", "test");
    ASSERT_EQ(account.size(), 1U);
    EXPECT_EQ(account[0].user + "|" + account[0].password, "DOMAIN\\alice|p@ss: w");
    for (const auto& [host, list, bypassed] : std::vector<std::tuple<const char*, const char*, bool>>{
             {"intranet", "<local>", true},
             {"api.varno.example", "<local>", false},
             {"api.varno.example", "*.varno.example;10.*", true},
             {"10.1.2.3", "*.varno.example;10.*", true},
             {"varno.example", "*.varno.example", false},
             {"API.VARNO.EXAMPLE", "https://*.varno.example", true}}) {
        EXPECT_EQ(bypassedByWindowsList(host, list), bypassed) << host << " in " << list;
    }
    for (const auto& [host, list, excluded] :
         std::vector<std::tuple<const char*, const char*, bool>>{{"api.varno.example", "varno.example", true},
                                                                 {"api.varno.example", ".varno.example", true},
                                                                 {"notvarno.example", "varno.example", false},
                                                                 {"anything", "*", true},
                                                                 {"127.0.0.1", "localhost, 127.0.0.1", true}}) {
        EXPECT_EQ(excludedByNoProxy(host, list), excluded) << host << " in " << list;
    }
}

#ifdef _WIN32
// The user's Internet settings as WinHTTP reads them: the binary DefaultConnectionSettings value (0x46, a
// counter, the flags, then the proxy, the bypass list and the script's address, each prefixed with its
// length). Restored to nothing afterwards.
class UserProxySettings {
public:
    UserProxySettings(DWORD flags, const std::string& proxy, const std::string& bypass, const std::string& script)
    {
        std::string value;
        const auto number = [&value](DWORD word) { value.append(reinterpret_cast<const char*>(&word), 4); };
        const auto text = [&](const std::string& part) {
            number(static_cast<DWORD>(part.size()));
            value += part;
        };
        number(0x46);
        number(++counter);
        number(flags);
        text(proxy);
        text(bypass);
        text(script);
        value.append(32, '\0');
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"DefaultConnectionSettings", REG_BINARY, value.data(),
                        static_cast<DWORD>(value.size()));
    }
    ~UserProxySettings() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"DefaultConnectionSettings"); }
    UserProxySettings(const UserProxySettings&) = delete;
    UserProxySettings& operator=(const UserProxySettings&) = delete;

private:
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
    static inline DWORD counter = 1;
};

// `system` as WinHTTP understands the user's settings, each case for an origin of its own (the route is
// kept per origin): a static proxy with its bypass list, a configuration script served on loopback,
// and auto-detection, which fails under Wine (a real WPAD was not tried). Then a whole request through the
// proxy that the settings name.
TEST(Proxy, SystemFollowsTheUsersWindowsSettings)
{
    test::TestConnectProxy proxy;
    const std::string proxyHostPort = proxy.address().substr(7);
    httplib::Server scripts;
    scripts.Get("/proxy.pac", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content("function FindProxyForURL(url, host) { if (host == 'pac-direct.example') return 'DIRECT'; "
                             "return 'PROXY " +
                                 proxyHostPort + "; DIRECT'; }",
                             "application/x-ns-proxy-autoconfig");
    });
    const int scriptPort = scripts.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { scripts.listen_after_bind(); });
    const std::string script = "http://127.0.0.1:" + std::to_string(scriptPort) + "/proxy.pac";
    const ProxyPolicy system = proxyPolicyFrom("system", "test");
    struct Case {
        DWORD flags;
        std::string proxy, bypass, script, url;
        std::vector<std::string> route;
    };
    const std::string through = proxy.address();
    for (const Case& entry :
         std::vector<Case>{{3, proxyHostPort, "<local>;*.bypassed.example", "", "https://static.example/", {through}},
                           {3, proxyHostPort, "<local>;*.bypassed.example", "", "https://api.bypassed.example/", {""}},
                           {3, proxyHostPort, "<local>", "", "https://intranet/", {""}},
                           {3, "http=other:1;https=" + proxyHostPort, "", "", "https://per-scheme.example/", {through}},
                           {5, "", "", script, "https://pac-proxy.example/", {through}},
                           {5, "", "", script, "https://pac-direct.example/", {""}},
                           {9, "", "", "", "https://wpad.example/", {""}},
                           {1, "", "", "", "https://nothing.example/", {""}}}) {
        SCOPED_TRACE(entry.url);
        const UserProxySettings settings(entry.flags, entry.proxy, entry.bypass, entry.script);
        const ProxyRoute route = proxyRouteFor(system, originOf(entry.url));
        // Wine returns the first entry of a script's list only; Windows gives the rest as well.
        ASSERT_FALSE(route.proxies.empty()) << route.reason;
        EXPECT_EQ(route.proxies.front().display, entry.route.front()) << route.reason;
    }
    {
        const UserProxySettings settings(3, proxyHostPort, "", "");
        test::TestHttpsServer server;
        server.setHandler(
            [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
        HttpClientOptions options;
        options.extraCaCertificates = test::testCaCertificates();
        options.proxy = system;
        EXPECT_EQ(bodyText(HttpClient(options).send({.url = server.baseUrl() + "/x"})), "ok");
        ASSERT_FALSE(proxy.connects().empty());
        EXPECT_EQ(proxy.connects().back().target, server.baseUrl().substr(8));
    }
    scripts.stop();
    serving.join();
}
#endif

} // namespace
} // namespace varno
