// Runs the built Module_Varno as the host does, with messages written to a file instead of boxes.
#include "tests/support/LogSecrets.h"
#include "tests/support/Pictures.h"
#include "tests/support/SquidProxy.h"
#include "tests/support/TestConnectProxy.h"
#include "tests/support/TestHttpsServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <regex>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

struct Outcome {
    int exitCode;
    QString messages;
    QByteArray temporaryFile;
};

class ExecutableTest : public testing::Test {
protected:
    QTemporaryDir folder;
    // The program run, and its platform: the MSI test runs the installed one on the windows platform,
    // the only one it ships.
    QString program = qEnvironmentVariable("VARNO_TEST_PROGRAM", MODULE_VARNO_EXE);
    const QString defaultPlatform = qEnvironmentVariable("VARNO_TEST_PLATFORM", "offscreen");
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QString diagnosticLog = path("diagnostic.log");

    static void write(const QString& file, const QByteArray& content)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    // Starts the program on a temporary file holding the host's content.
    void start(QProcess& process, const QStringList& arguments, const QString& temporaryFile = "devis.xml",
               QString platform = {})
    {
        if (platform.isEmpty()) {
            platform = defaultPlatform;
        }
        write(path(temporaryFile), "host content");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", platform);
        environment.insert("VARNO_MESSAGE_LOG", path("messages.log"));
        environment.insert("VARNO_LOG", diagnosticLog);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.path());
        process.start(program, arguments);
    }

    Outcome run(const QStringList& arguments, const QString& temporaryFile = "devis.xml")
    {
        QProcess process;
        start(process, arguments, temporaryFile);
        EXPECT_TRUE(process.waitForFinished(30000));
        return outcomeOf(process, temporaryFile);
    }

    Outcome outcomeOf(const QProcess& process, const QString& temporaryFile = "devis.xml")
    {
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return filesAfter(process.exitCode(), temporaryFile);
    }

    // What a run left: its exit code, its messages and the temporary file.
    Outcome filesAfter(int exitCode, const QString& temporaryFile = "devis.xml")
    {
        QFile log(path("messages.log"));
        QFile temporary(path(temporaryFile));
        Outcome outcome{exitCode, {}, {}};
        if (log.open(QIODevice::ReadOnly)) {
            outcome.messages = QString::fromUtf8(log.readAll());
        }
        if (temporary.open(QIODevice::ReadOnly)) {
            outcome.temporaryFile = temporary.readAll();
        }
        return outcome;
    }
};

TEST_F(ExecutableTest, AWrongArgumentCountIsRefusedWithItsMessage)
{
    const QString expected =
        "message:\nConfigurateur Varno - Verifiez vos paramètres !\n1. Fichier temp.\n2. Fichier config.\n\n";
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"devis.xml"}, QStringList{"devis.xml", "config.ini", "x"}}) {
        QFile::remove(path("messages.log"));
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.messages, expected) << arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.temporaryFile, "host content");
    }
}

#ifndef _WIN32
// A log that is no file (a FIFO that nobody reads, a folder) is left off at once, and the run goes on as
// without it; a character device such as /dev/null is a log that keeps nothing.
TEST_F(ExecutableTest, ALogThatIsNoFileIsLeftOffWithoutWaiting)
{
    ASSERT_EQ(mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    for (const QString& log : {path("fifo"), path("folder"), QString("/dev/null")}) {
        diagnosticLog = log;
        QFile::remove(path("messages.log"));
        const Outcome outcome = run({"devis.xml"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE(outcome.messages.startsWith("message:\nConfigurateur Varno - Verifiez vos paramètres !"))
            << log.toStdString() << ": " << outcome.messages.toStdString();
    }
}
#endif

TEST_F(ExecutableTest, AMissingConfigurationIsToldWithItsPathAsGiven)
{
    for (const QString configuration : {"sub/absent.ini", "Hélène\\Документы\\absent.ini"}) {
        QFile::remove(path("messages.log"));
        const Outcome outcome = run({"devis.xml", configuration});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.messages, "message:\nLe configurateur Varno n'est pas configuré. Le fichier : " +
                                        configuration + " n'existe pas.\n\n");
        EXPECT_EQ(outcome.temporaryFile, "host content");
    }
}

#ifdef _WIN32
// The host starts the program without a console window opening: a GUI-subsystem executable.
TEST(ExecutableFile, IsAWindowedProgram)
{
    QFile file(MODULE_VARNO_EXE);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.read(4096);
    const auto peHeader = qFromLittleEndian<quint32>(image.constData() + 0x3C);
    ASSERT_EQ(image.mid(peHeader, 4), QByteArray("PE\0\0", 4));
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const auto subsystem = qFromLittleEndian<quint16>(image.constData() + peHeader + 24 + 68);
    EXPECT_EQ(subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// What Explorer, inventory tools and Windows itself read of the executable.
TEST(ExecutableFile, SaysWhatItIs)
{
    const std::wstring exe = QString(MODULE_VARNO_EXE).toStdWString();
    std::vector<char> info(GetFileVersionInfoSizeW(exe.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    const auto value = [&info](const char* name) {
        void* text = nullptr;
        UINT length = 0;
        const std::wstring key = L"\\StringFileInfo\\040c04b0\\" + QString(name).toStdWString();
        return VerQueryValueW(info.data(), key.c_str(), &text, &length) && length > 0
                   ? QString::fromWCharArray(static_cast<const wchar_t*>(text))
                   : QString();
    };
    const std::array<std::pair<const char*, QString>, 5> strings{{{"ProductName", "Module_Varno"},
                                                                  {"OriginalFilename", "Module_Varno.exe"},
                                                                  {"FileVersion", BUILT_IN_FILE_VERSION},
                                                                  {"ProductVersion", BUILT_IN_PRODUCT_VERSION},
                                                                  {"DeploymentProfile", BUILT_IN_DEPLOYMENT}}};
    for (const auto& [name, expected] : strings) {
        EXPECT_EQ(value(name), expected) << name;
    }

    HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr) << "no icon"; // RT_GROUP_ICON
    HRSRC manifestResource = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));         // RT_MANIFEST
    ASSERT_NE(manifestResource, nullptr);
    const QByteArray manifest(static_cast<const char*>(LockResource(LoadResource(image, manifestResource))),
                              static_cast<int>(SizeofResource(image, manifestResource)));
    for (const char* setting :
         {"level=\"asInvoker\"", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", ">PerMonitorV2<", ">true/pm<",
          "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""}) {
        EXPECT_TRUE(manifest.contains(setting)) << setting;
    }
    EXPECT_FALSE(manifest.contains("activeCodePage")); // the ANSI code page stays the system's
    FreeLibrary(image);
}
#endif

TEST_F(ExecutableTest, ArgumentsThatLookLikeQtOptionsAreStillPaths)
{
    const Outcome outcome = run({"-platform", "xcb"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.messages,
              "message:\nLe configurateur Varno n'est pas configuré. Le fichier : xcb n'existe pas.\n\n");
}

#ifndef _WIN32
TEST_F(ExecutableTest, WithoutADisplayItSaysSoInFrenchAndEndsWithZero)
{
    write(path("devis.xml"), "host content");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("VARNO_LOG", path("varno.log"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.start(MODULE_VARNO_EXE, {"devis.xml", "config.ini"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError())
                    .contains("Configurateur Varno : aucune fenêtre ne peut s'ouvrir, l'affichage n'est pas disponible "
                              "(plateforme « xcb »)."));
    // The log keeps Qt's own reason, its warnings included, and the run's last line.
    QFile log(path("varno.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("] qt.qpa.xcb warning: ")) << logged.toStdString();
    EXPECT_TRUE(logged.contains(" fatal: ")) << logged.toStdString();
    EXPECT_TRUE(logged.endsWith("varno.run info: fin\n")) << logged.toStdString();
    QFile temporary(path("devis.xml"));
    ASSERT_TRUE(temporary.open(QIODevice::ReadOnly));
    EXPECT_EQ(temporary.readAll(), "host content");
}
#endif

TEST_F(ExecutableTest, AVersionMismatchEndsWithoutTouchingTheTemporaryFile)
{
    write(path("config.ini"), "[General]\r\nVersion=2\r\nConfigurateur=olka\r\nMode=commande\r\n");
    const Outcome outcome = run({"devis.xml", "config.ini"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.messages,
              "message:\nVotre Configurateur olka est en Version 1 et devrait être en Version 2.\n\n");
    EXPECT_EQ(outcome.temporaryFile, "host content");
}

// The transport library beside the program missing, unreadable, cut short, a link, or made by another
// build: the program asks for a reinstallation, ends with 0 and leaves the host's file alone. It never
// looks elsewhere, and runs no code of a library it refuses.
TEST_F(ExecutableTest, ADamagedInstallationAsksForAReinstallation)
{
    enum class Put { Nothing, NotALibrary, Foreign, CutShort, LinkToAWholeCopy };
    struct Damage {
        Put put;
        int cutAt; // bytes kept of a library cut short
        const char* told;
    };
    const char* const damaged =
        "ne peut pas être chargé : le fichier est endommagé ou n'est pas fait pour ce système (";
    const std::array cases{Damage{Put::Nothing, 0, "est absent du dossier du programme"},
                           Damage{Put::NotALibrary, 0, damaged},
                           Damage{Put::CutShort, 1024, damaged},
                           Damage{Put::CutShort, 20 * 1024, damaged},
                           Damage{Put::Foreign, 0, "ne provient pas de cette version du programme"},
                           Damage{Put::LinkToAWholeCopy, 0, "est un lien vers un autre emplacement"}};
    const QString libraryName = QFileInfo(FOREIGN_TRANSPORT).fileName();
    const QDir buildFolder = QFileInfo(MODULE_VARNO_EXE).dir(); // the program's own library, and on Windows its DLLs
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=verification\r\n"
                              "[RecordId]\r\nValeur=123\r\n");
    qputenv("VARNO_TEST_INITIALIZER_MARK", path("initializer-ran").toLocal8Bit());
    for (const auto& damage : cases) {
        SCOPED_TRACE(std::string(damage.told) + " " + std::to_string(damage.cutAt));
        QTemporaryDir installed;
        program = QDir(installed.path()).filePath(QFileInfo(MODULE_VARNO_EXE).fileName());
        ASSERT_TRUE(QFile::copy(MODULE_VARNO_EXE, program));
        for (const QString& dll : buildFolder.entryList({"*.dll"}, QDir::Files)) {
            if (dll != libraryName) {
                ASSERT_TRUE(QFile::copy(buildFolder.filePath(dll), QDir(installed.path()).filePath(dll)));
            }
        }
        const QString library = QDir(installed.path()).filePath(libraryName);
        QFile whole(buildFolder.filePath(libraryName));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        switch (damage.put) {
        case Put::Nothing:
            break;
        case Put::NotALibrary:
            write(library, "MZ not a library");
            break;
        case Put::CutShort:
            write(library, whole.read(damage.cutAt));
            break;
        case Put::Foreign:
            ASSERT_TRUE(QFile::copy(FOREIGN_TRANSPORT, library));
            break;
        case Put::LinkToAWholeCopy: {
            std::error_code noLinks; // Windows without the right to make them
            std::filesystem::create_symlink(whole.fileName().toStdWString(), library.toStdWString(), noLinks);
            if (noLinks) { // the last row
                qunsetenv("VARNO_TEST_INITIALIZER_MARK");
                GTEST_SKIP() << "no symbolic link here (" << noLinks.message() << "): a link is not tried";
            }
            break;
        }
        }
        QFile::remove(path("messages.log"));
        const Outcome outcome = run({"devis.xml", "config.ini"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_TRUE(outcome.messages.startsWith("error:\nLe composant réseau du programme (" + libraryName + ") " +
                                                damage.told))
            << outcome.messages.toStdString();
        EXPECT_TRUE(outcome.messages.endsWith(". Réinstallez le programme.\n\n")) << outcome.messages.toStdString();
        EXPECT_EQ(outcome.temporaryFile, "host content");
        EXPECT_FALSE(QFile::exists(path("initializer-ran")));
    }
    qunsetenv("VARNO_TEST_INITIALIZER_MARK");
}

#ifndef _WIN32
// Where the program's own folder cannot be found (no /proc), the library is not searched for on the
// library path, where a copy waits: the run stops as for a damaged installation.
TEST_F(ExecutableTest, WithoutItsFolderTheProgramSearchesForNoLibrary)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizers' runtime needs /proc";
#endif
#endif
    QTemporaryDir installed;
    QTemporaryDir elsewhere;
    const QString copy = QDir(installed.path()).filePath("Module_Varno");
    ASSERT_TRUE(QFile::copy(MODULE_VARNO_EXE, copy));
    const QFileInfo library(QFileInfo(MODULE_VARNO_EXE).dir().filePath(QFileInfo(FOREIGN_TRANSPORT).fileName()));
    ASSERT_TRUE(QFile::copy(library.filePath(), QDir(elsewhere.path()).filePath(library.fileName())));
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=verification\r\n"
                              "[RecordId]\r\nValeur=123\r\n");
    qputenv("LD_LIBRARY_PATH", elsewhere.path().toLocal8Bit());
    program = "unshare";
    const Outcome outcome =
        run({"-m", "sh", "-c", R"(umount -l /proc && exec "$0" "$@")", copy, "devis.xml", "config.ini"});
    qunsetenv("LD_LIBRARY_PATH");
    if (outcome.exitCode != 0 && outcome.messages.isEmpty()) {
        GTEST_SKIP() << "no private mount namespace here (unshare -m) to run the program without /proc";
    }
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.messages.startsWith("error:\nLe composant réseau du programme (" + library.fileName() +
                                            ") est introuvable"))
        << outcome.messages.toStdString();
    EXPECT_EQ(outcome.temporaryFile, "host content");
}
#endif

TEST_F(ExecutableTest, AnUnknownModeIsToldAndWritesNothing)
{
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=Commande\r\n");
    const Outcome outcome = run({"devis.xml", "config.ini"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.messages.startsWith("message:\nLe mode « Commande » du fichier de configuration est inconnu"))
        << outcome.messages.toStdString();
    EXPECT_EQ(outcome.temporaryFile, "host content");
}

// The whole program against a server standing in for the configurator API at the address built into
// it (the sandbox profile's is https://localhost:8443). The server's certificate comes from the sandbox's
// CA, so the build must trust that CA and have its API on this machine.
class ExecutableWorkflowTest : public ExecutableTest {
protected:
    std::unique_ptr<varno::test::TestHttpsServer> api;

    void SetUp() override
    {
        const QUrl builtIn(BUILT_IN_API_URL);
        if (BUILT_IN_API_SERVABLE == 0) {
            GTEST_SKIP() << "needs the sandbox's CA and a local API; this build trusts "
                         << (BUILT_IN_TRUSTS_SANDBOX_CA ? "the sandbox's CA" : "other CAs only") << " and its API is "
                         << BUILT_IN_API_URL;
        }
        try {
            api = std::make_unique<varno::test::TestHttpsServer>(builtIn.port(443));
        } catch (const std::exception& error) {
            GTEST_SKIP() << error.what() << " (is the sandbox running?)";
        }
        api->setHandler([](const httplib::Request& request, httplib::Response& response) {
            if (request.path.ends_with("/quotation-records/123")) {
                response.set_content(R"({"id":123,"indirectMode":false})", "application/json");
            } else if (request.path.ends_with("/checkquotationrecords")) {
                response.set_content(R"([{"errorCode":"PRICER_NOT_ALLOWED"}])", "application/json");
            } else if (request.path.ends_with("/createorder")) {
                response.set_content(R"({"reference":"C-2024-0815"})", "application/json");
            } else {
                response.status = 404;
            }
        });
    }

    // Every run logged its start and its end, and none of the secrets the server received (the API's
    // Basic pair and issuer key, the gateway's password), nor those it gave (the token).
    void TearDown() override
    {
        if (!api || IsSkipped()) {
            return;
        }
        QFile file(path("diagnostic.log"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string log = file.readAll().toStdString();
        EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] varno\.run)"
                                                      R"( info: début : Module_Varno \d)")))
            << log;
        EXPECT_TRUE(!endsItself || log.ends_with("varno.run info: fin\n")) << log;
        std::vector<std::string> secrets = givenSecrets;
        for (const auto& request : api->requests()) {
            const std::string basic = request.header("Authorization");
            if (basic.starts_with("Basic ")) {
                const std::string pair =
                    QByteArray::fromBase64(QByteArray::fromStdString(basic.substr(6))).toStdString();
                secrets.insert(secrets.end(), {pair, pair.substr(pair.find(':') + 1), request.header("Zedir-Issuer")});
            }
            const QUrlQuery query(QUrl(QString::fromStdString(request.target)));
            if (query.hasQueryItem("mdp")) {
                secrets.push_back(query.queryItemValue("mdp", QUrl::FullyDecoded).toStdString());
            }
        }
        varno::test::expectNoSecretIn(log, secrets);
    }

    // Runs the program until it ends or tells something: after an error the window stays open until the
    // person closes it, so the test ends it then.
    Outcome runUntilTold(const QStringList& arguments)
    {
        QProcess process;
        start(process, arguments);
        const QString messages = path("messages.log");
        for (int i = 0; i < 100 && !QFile::exists(messages) && !process.waitForFinished(100); ++i) {
        }
        if (process.state() == QProcess::NotRunning) {
            return outcomeOf(process);
        }
        endsItself = false;
        process.kill(); // the offscreen platform has no window that a polite close could reach on Windows
        process.waitForFinished(10000);
        return filesAfter(-1);
    }

    std::vector<std::string> givenSecrets; // those the server gave, or the test
    bool endsItself = true;                // not killed by the test
};

TEST_F(ExecutableWorkflowTest, VerificationWritesTheResultDocument)
{
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=verification\r\n"
                              "[RecordId]\r\nValeur=123\r\n");
    const Outcome outcome = run({"devis.xml", "config.ini"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.messages, "");
    EXPECT_EQ(outcome.temporaryFile,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Configurateur><Project>123</Project><Verification>"
              "<Code>PRICER_NOT_ALLOWED</Code><Libelle>L\x92utilisateur n\x92"
              "a pas le droit d\x92utiliser cette "
              "biblioth\xE8que.</Libelle></Verification></Configurateur>\r\n");
    EXPECT_EQ(api->requests().size(), 2u);
}

// The proxy policy as IT sets it: VARNO_PROXY on Linux, the machine policy key on Windows (written in
// Wine's registry for the run, then removed).
class ProxyPolicySet {
public:
    explicit ProxyPolicySet(const QString& value, const QString& auth = {})
    {
#ifdef _WIN32
        for (const auto& [name, text] :
             {std::pair{L"Proxy", value.toStdWString()}, std::pair{L"ProxyAuth", auth.toStdWString()}}) {
            if (!text.empty()) {
                RegSetKeyValueW(HKEY_LOCAL_MACHINE, kKey, name, REG_SZ, text.c_str(),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
            }
        }
#else
        qputenv("VARNO_PROXY", value.toUtf8());
        if (!auth.isEmpty()) {
            qputenv("VARNO_PROXY_AUTH", auth.toUtf8());
        }
#endif
    }
    ~ProxyPolicySet()
    {
#ifdef _WIN32
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
#else
        qunsetenv("VARNO_PROXY");
        qunsetenv("VARNO_PROXY_AUTH");
#endif
    }
    ProxyPolicySet(const ProxyPolicySet&) = delete;
    ProxyPolicySet& operator=(const ProxyPolicySet&) = delete;

private:
#ifdef _WIN32
    static constexpr const wchar_t* kKey = L"SOFTWARE\\Policies\\Module_Varno";
#endif
};

// A whole verification, or an order, with each policy: through the proxy, direct, or a policy that means
// nothing, told with its source before anything is sent.
TEST_F(ExecutableWorkflowTest, TheProxyPolicyTakesEveryRequestItsWay)
{
    varno::test::TestConnectProxy proxy;
    const QByteArray verification = "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=verification\r\n"
                                    "[RecordId]\r\nValeur=123\r\n";
    const QByteArray order = "[General]\r\nVersion=1\r\nConfigurateur=olka\r\nMode=commande\r\n[RecordId]\r\n"
                             "Valeur=123\r\n[Commande]\r\nNumero=CDE-0042\r\nReference=Chantier 12\r\n";
    struct Policy {
        QString value;
        QByteArray configuration;
        std::size_t tunnels; // a client's requests share one connection: one tunnel
        const char* written; // in the result document, or nullptr when the run is refused
    };
    for (const Policy& policy :
         {Policy{QString::fromStdString(proxy.address()), verification, 1, "<Code>PRICER_NOT_ALLOWED</Code>"},
          Policy{QString::fromStdString(proxy.address()), order, 1, "<Code>REFERENCE</Code>"},
          Policy{"direct", verification, 0, "<Code>PRICER_NOT_ALLOWED</Code>"},
          Policy{"ftp://nowhere:21", verification, 0, nullptr}}) {
        SCOPED_TRACE(policy.value.toStdString() + " " + policy.configuration.toStdString());
        const ProxyPolicySet set(policy.value);
        write(path("config.ini"), policy.configuration);
        QFile::remove(path("messages.log"));
        const std::size_t before = proxy.connects().size();
        const std::size_t requestsBefore = api->requests().size();
        const Outcome outcome = run({"devis.xml", "config.ini"});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(proxy.connects().size() - before, policy.tunnels);
        if (policy.written != nullptr) {
            EXPECT_EQ(outcome.messages, "");
            EXPECT_TRUE(outcome.temporaryFile.contains(policy.written)) << outcome.temporaryFile.toStdString();
        } else {
            EXPECT_TRUE(outcome.messages.startsWith("error:\nLe réglage du proxy « ftp://nowhere:21 » ("))
                << outcome.messages.toStdString();
            EXPECT_TRUE(outcome.messages.contains("n'est pas compris"));
            EXPECT_EQ(outcome.temporaryFile, "host content");
            EXPECT_EQ(api->requests().size(), requestsBefore);
        }
    }
}

// IT's connection check without a window, for the built-in addresses served here: its report in a file
// of an accented name, and its exit status; then through a proxy that cannot be reached, whose account
// stays out of the report.
TEST_F(ExecutableWorkflowTest, TheConnectionCheckReportsEachStep)
{
    program = qEnvironmentVariable("VARNO_TEST_CHECK_PROGRAM", CONNECTION_CHECK_EXE);
    givenSecrets = {"p@ss w0rd"};
    struct Row {
        QString policy;
        int exitCode;
        const char* verdict;
    };
    for (const Row& row :
         {Row{"direct", 0, "\nRésultat : toutes les étapes ont réussi.\n"},
          Row{"http://agent:p%40ss%20w0rd@127.0.0.1:9", 1,
              "\nRésultat : échec. Passerelle : « Connexion TCP » ; API du configurateur : « Connexion "
              "TCP ».\n"}}) {
        SCOPED_TRACE(row.policy.toStdString());
        const ProxyPolicySet set(row.policy);
        QProcess process;
        start(process, {"/rapport", path("rapport été.txt")});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), row.exitCode);
        QFile file(path("rapport été.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const std::string report = file.readAll().toStdString();
        EXPECT_THAT(report, testing::HasSubstr("\n✓ Installation : le composant réseau du programme se charge\n"));
        EXPECT_TRUE(report.ends_with(row.verdict)) << report;
        varno::test::expectNoSecretIn(report, {"agent:p@ss w0rd"});
    }
}

// The program's own executable signs on with an account to an office proxy that checks a real NTLM
// handshake (squid with Samba's ntlm_auth; under Wine through Windows' SSPI), whether it offers NTLM alone
// or Negotiate before it. The password reaches neither the log nor the server behind the proxy.
TEST_F(ExecutableWorkflowTest, AnAccountSignsOnToAnNtlmProxy)
{
    const varno::test::SquidProxy ntlm("p@ss: x", false);
    const varno::test::SquidProxy negotiate("p@ss: x", true);
    if (!ntlm.running() || !negotiate.running()) {
        GTEST_SKIP() << "squid or Samba's ntlm_auth is missing (scripts/setup installs them)";
    }
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=verification\r\n"
                              "[RecordId]\r\nValeur=123\r\n");
    givenSecrets = {"p@ss: x"};
    for (const varno::test::SquidProxy* proxy : {&ntlm, &negotiate}) {
        SCOPED_TRACE(proxy == &ntlm ? "NTLM alone" : "Negotiate and NTLM");
        const ProxyPolicySet set("http://DOMAIN%5Calice:p%40ss%3A%20x@" + QString::fromStdString(proxy->address()));
        QFile::remove(path("messages.log"));
        const Outcome outcome = runUntilTold({"devis.xml", "config.ini"});
        EXPECT_EQ(outcome.messages, "");
        EXPECT_TRUE(outcome.temporaryFile.contains("<Code>PRICER_NOT_ALLOWED</Code>"))
            << outcome.temporaryFile.toStdString();
        EXPECT_THAT(proxy->accessLog(), testing::HasSubstr("alice"));
    }
    std::string received; // every header the server behind the proxy saw
    for (const auto& request : api->requests()) {
        for (const auto& [name, value] : request.headers) {
            received.append(name).append(": ").append(value).append("\n");
        }
    }
    varno::test::expectNoSecretIn(received, {"DOMAIN\\alice:p@ss: x"});
}

// A proxy that offers only Basic gets the account's password only where ProxyAuth allows it: read beside
// Proxy, from the machine policy key under Wine, from VARNO_PROXY_AUTH on Linux.
TEST_F(ExecutableWorkflowTest, BasicGoesToTheProxyOnlyWhereProxyAuthAllowsIt)
{
    varno::test::TestConnectProxy proxy("agent:p@ss w0rd");
    const QString address = "http://agent:p%40ss%20w0rd@" + QString::fromStdString(proxy.address()).mid(7);
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=verification\r\n"
                              "[RecordId]\r\nValeur=123\r\n");
    givenSecrets = {"p@ss w0rd", "p%40ss%20w0rd"};
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        const ProxyPolicySet set(address, allowed ? "basic" : "");
        QFile::remove(path("messages.log"));
        const Outcome outcome = runUntilTold({"devis.xml", "config.ini"});
        const std::vector<varno::test::TestConnectProxy::Connect> connects = proxy.connects();
        const bool sentBasic = std::any_of(connects.begin(), connects.end(), [](const auto& connect) {
            return connect.authorization.starts_with("Basic ");
        });
        EXPECT_EQ(sentBasic, allowed);
        EXPECT_EQ(outcome.temporaryFile.contains("<Code>PRICER_NOT_ALLOWED</Code>"), allowed)
            << outcome.temporaryFile.toStdString();
        EXPECT_EQ(outcome.messages.contains("ne propose que l'authentification Basic"), !allowed)
            << outcome.messages.toStdString();
        EXPECT_FALSE(outcome.messages.contains("w0rd"));
    }
}

// A salesperson's profile folder often holds accents, and may hold any character Windows allows.
TEST_F(ExecutableWorkflowTest, AnAccentedFolderReceivesTheResultDocument)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("Hélène/Κείμενα"));
    const QString temporaryFile = "Hélène/Κείμενα/devis é.xml";
    write(path("Hélène/Κείμενα/config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=verification\r\n"
                                             "[RecordId]\r\nValeur=123\r\n");
    const Outcome outcome = run(
        {QDir::toNativeSeparators(path(temporaryFile)), QDir::toNativeSeparators(path("Hélène/Κείμενα/config.ini"))},
        temporaryFile);
    EXPECT_EQ(outcome.messages, "");
    EXPECT_TRUE(outcome.temporaryFile.contains("<Code>PRICER_NOT_ALLOWED</Code>"))
        << outcome.temporaryFile.toStdString();
    EXPECT_EQ(QDir(path("Hélène/Κείμενα")).entryList(QDir::Files), QStringList({"config.ini", "devis é.xml"}));
}

TEST_F(ExecutableWorkflowTest, OrderWritesTheResultDocument)
{
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=olka\r\nMode=commande\r\n"
                              "[RecordId]\r\nValeur=123\r\n[Commande]\r\nNumero=CDE-0042\r\nReference=Chantier 12\r\n");
    const Outcome outcome = run({"devis.xml", "config.ini"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.messages, "");
    EXPECT_EQ(outcome.temporaryFile,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Configurateur><Project>123</Project><Commande>"
              "<Code>REFERENCE</Code><Libelle>C-2024-0815</Libelle></Commande></Configurateur>\r\n");
    ASSERT_EQ(api->requests().size(), 1u);
    EXPECT_TRUE(
        std::regex_match(api->requests()[0].body,
                         std::regex(R"(\{"quotationRecordIds": \[123\],"documentNumber": "de\(KORVALIS\)CDE-0042",)"
                                    R"("documentTitle": "Chantier 12","documentDate": "\\/Date\(\d+\+0100\)\\/" ,)"
                                    R"("comment": ""\})")))
        << api->requests()[0].body;
}

TEST_F(ExecutableWorkflowTest, AFailedCheckShowsTheErrorAndLeavesTheTemporaryFile)
{
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=verification\r\n"
                              "[RecordId]\r\nValeur=999\r\n");
    const Outcome outcome = runUntilTold({"devis.xml", "config.ini"});
    EXPECT_TRUE(outcome.messages.startsWith("error:\nLa requête GET vers https://localhost:"))
        << outcome.messages.toStdString();
    EXPECT_TRUE(outcome.messages.contains("/api/v2.0/quotation-records/999 a échoué"))
        << outcome.messages.toStdString();
    EXPECT_EQ(outcome.temporaryFile, "host content");
}

#ifdef _WIN32
// The top-level window of a process whose caption contains a text, once it is visible.
HWND visibleWindowOf(qint64 processId, const wchar_t* captionPart)
{
    struct Search {
        DWORD processId;
        const wchar_t* captionPart;
        HWND found;
    } search{static_cast<DWORD>(processId), captionPart, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t caption[256] = {};
            GetWindowTextW(window, caption, 256);
            if (owner == wanted.processId && IsWindowVisible(window) &&
                wcsstr(caption, wanted.captionPart) != nullptr) {
                wanted.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A click at a point of a window's client area, through the system's input as a person's would come.
void clickAt(HWND window, POINT point)
{
    SetForegroundWindow(window);
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

bool underWineWithoutDisplay()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr &&
           qEnvironmentVariableIsEmpty("DISPLAY");
}

// The pricing run on the real windows platform (under Xvfb when Wine runs the tests): the gateway
// login at activation, then "Récupérer le devis" clicked, the record fetched, its picture saved as BMP
// beside the temporary file and the result document written.
TEST_F(ExecutableWorkflowTest, PricingRetrievesTheQuoteAndSavesThePicture)
{
    if (QUrl(BUILT_IN_GATEWAY_URL).port(443) != QUrl(BUILT_IN_API_URL).port(443)) {
        GTEST_SKIP() << "this build's gateway and API are not on one local server";
    }
    if (underWineWithoutDisplay()) {
        GTEST_SKIP() << "the windows platform under Wine needs a display (scripts/windows starts Xvfb)";
    }
    // Through a proxy, as in an office whose only way out is one: each of the three clients tunnels.
    varno::test::TestConnectProxy proxy;
    const ProxyPolicySet policy(QString::fromStdString(proxy.address()));
    const std::string base = api->baseUrl();
    givenSecrets = {"tok-1"};
    const std::string record =
        R"({"location":"Salon","printImage":{"value":")" + varno::test::encodedPicture("JPEG", QSize(40, 30)) +
        R"("},"product":{"name":"Fenêtre","quantity":2},"pricing":{"totalPurchasePrice":987.00}})";
    api->setHandler([base, record](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/index.php/Services/jeton") {
            response.set_content("<Configurateur><Jeton>tok-1</Jeton><UrlConnexion>" + base +
                                     "/configurateur/tok-1</UrlConnexion><UrlRecuperation>" + base +
                                     "/recuperation/tok-1</UrlRecuperation></Configurateur>",
                                 "text/xml");
        } else if (request.path == "/recuperation/tok-1") {
            response.set_content("<Configurateur><Project>Q-42</Project></Configurateur>", "text/xml");
        } else if (request.path == "/api/v2.0/quotation-records/Q-42") {
            response.set_content(record, "application/json");
        } else {
            response.status = 404;
        }
    });
    write(path("config.ini"), "[General]\r\nVersion=1\r\nConfigurateur=ferd\r\nMode=chiffrage\r\n"
                              "[Utilisateur]\r\nIdentifiant=jean@exemple.fr\r\nMotDePasse=secret\r\n");
    QProcess process;
    start(process, {QDir::toNativeSeparators(path("devis.xml")), "config.ini"}, "devis.xml", "windows");
    HWND window = nullptr;
    for (int i = 0; i < 300 && window == nullptr && process.state() == QProcess::Running; ++i) {
        process.waitForFinished(100);
        window = visibleWindowOf(process.processId(), L"Chiffrage");
    }
    ASSERT_NE(window, nullptr) << "the pricing window never showed";
    // A click while the login is still under way is held back, as the person's would be: click until
    // the retrieval starts.
    const auto retrievalAsked = [&] {
        const auto requests = api->requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const auto& request) { return request.path == "/recuperation/tok-1"; });
    };
    for (int i = 0; i < 100 && !retrievalAsked() && process.state() == QProcess::Running; ++i) {
        clickAt(window, {84, 188}); // the middle of "Récupérer le devis"
        process.waitForFinished(200);
    }
    const bool ended = process.waitForFinished(30000);
    if (!ended) {
        process.kill();
    }
    ASSERT_TRUE(ended) << "the window did not close after the retrieval";
    const Outcome outcome = outcomeOf(process);
    EXPECT_EQ(outcome.messages, "");
    const QString imagePath = QDir::toNativeSeparators(path("Q-42.bmp"));
    EXPECT_TRUE(outcome.temporaryFile.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Configurateur>"
                                                 "<Project>Q-42</Project><Libelle>Fen\xEAtre</Libelle>"))
        << outcome.temporaryFile.toStdString();
    EXPECT_TRUE(outcome.temporaryFile.contains("<Image>" + imagePath.toLatin1() + "</Image>"))
        << outcome.temporaryFile.toStdString();
    const QImage saved(path("Q-42.bmp"), "BMP");
    EXPECT_EQ(saved.size(), QSize(40, 30));
    ASSERT_GE(api->requests().size(), 3u);
    EXPECT_EQ(api->requests()[0].path, "/index.php/Services/jeton");
    EXPECT_GE(proxy.connects().size(), 3u);
}
#endif

} // namespace
