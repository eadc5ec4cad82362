/*
 * Checks how the remote services settings are located, read and judged usable. Loading has two
 * outward results: loaded says that the file held a JSON object, and configured() says that the
 * cloud part has what it needs, so the shipped file is loaded but not configured. The tests go
 * from the shipped file through broken ones to a full example, then to the environment variable
 * and the rule for addresses.
 */
#include "config/remote_services_config.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace mesavo::config {
namespace {

TEST(RemoteServicesConfigTest, ShippedFileIsNotConfigured)
{
    // Reads the copy that lies beside the test program, so the data directory must be there when
    // the test runs.
    const auto config = RemoteServicesConfig::loadFile(QCoreApplication::applicationDirPath() + QStringLiteral("/data/remote_services.json"));
    EXPECT_TRUE(config.loaded);
    EXPECT_FALSE(config.cloud.configured());
    EXPECT_FALSE(config.cloud.analyticsConfigured());
    // Empty addresses keep the public defaults.
    EXPECT_TRUE(config.cloud.firestoreBaseUrl.startsWith(QLatin1String("https://")));
    EXPECT_TRUE(config.cloud.functionsBaseUrl.isEmpty());
    EXPECT_EQ(config.cloud.databaseId, QStringLiteral("(default)"));
    EXPECT_EQ(config.cloud.conversationPoll, std::chrono::milliseconds(5000));
}

TEST(RemoteServicesConfigTest, MissingOrMalformedFileMeansNotConfigured)
{
    test::TempDataDir dir;
    EXPECT_FALSE(RemoteServicesConfig::loadFile(dir.filePath(QStringLiteral("absent.json"))).loaded);
    // Broken syntax, valid JSON that is not an object, and an empty file must all end in the same
    // quiet result, without an exception.
    for (const QByteArray& text : {QByteArray("{not json"), QByteArray("[1,2]"), QByteArray("")}) {
        QFile file(dir.filePath(QStringLiteral("bad.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        const auto config = RemoteServicesConfig::loadFile(file.fileName());
        EXPECT_FALSE(config.loaded) << text.constData();
        EXPECT_FALSE(config.cloud.configured());
    }
}

TEST(RemoteServicesConfigTest, ReadsSectionsAndKeepsOthersRaw)
{
    const auto config = RemoteServicesConfig::fromJson(nlohmann::ordered_json::parse(R"({
      "cloud": {"apiKey": " k ", "projectId": "p", "firestoreUrl": "http://127.0.0.1:9/fs/", "functionsUrl": "https://f.example",
                "analyticsMeasurementId": "G-1", "analyticsApiSecret": "s", "pollIntervalsMs": {"screens": 2500}},
      "support": {"email": "help@example.com"},
      "storeListing": {"webUrl": "https://example.com/app", "marketUrl": "market://details?id=x"},
      "updates": {"manifestUrl": "https://example.com/m.json"}})"));
    EXPECT_EQ(config.cloud.apiKey, QStringLiteral("k"));
    EXPECT_EQ(config.cloud.firestoreBaseUrl, QStringLiteral("http://127.0.0.1:9/fs"));
    EXPECT_TRUE(config.cloud.configured());
    EXPECT_TRUE(config.cloud.analyticsConfigured());
    EXPECT_EQ(config.cloud.screenPoll, std::chrono::milliseconds(2500));
    EXPECT_EQ(config.support.email, QStringLiteral("help@example.com"));
    EXPECT_EQ(config.storeListing.marketUrl, QStringLiteral("market://details?id=x"));
    // The updates section is read from the raw JSON, which keeps its original names and nesting.
    EXPECT_EQ(config.raw["updates"]["manifestUrl"], "https://example.com/m.json");
}

TEST(RemoteServicesConfigTest, EnvironmentNamesTheFile)
{
    const QByteArray old = qgetenv(kRemoteServicesEnv);
    // The path is returned as given; the file need not exist.
    qputenv(kRemoteServicesEnv, "/elsewhere/services.json");
    EXPECT_EQ(RemoteServicesConfig::defaultFilePath(), QStringLiteral("/elsewhere/services.json"));
    qunsetenv(kRemoteServicesEnv);
    EXPECT_TRUE(RemoteServicesConfig::defaultFilePath().endsWith(QLatin1String("/data/remote_services.json")));
    // qgetenv gives an empty array for an unset variable, in which case it stays unset.
    if (!old.isEmpty())
        qputenv(kRemoteServicesEnv, old);
}

TEST(RemoteServicesConfigTest, OnlyHttpsOrLoopbackAddressesAreAccepted)
{
    // Plain http passes for loopback alone, by number or by name; a private network address is
    // refused like a public one. https still needs a host, and ftp is refused even on loopback.
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://firestore.example.com/v1", true},
        {"http://127.0.0.1:8080/v1", true},
        {"http://localhost:8080", true},
        {"http://[::1]:8080", true},
        {"http://192.168.0.10/v1", false},
        {"http://example.com", false},
        {"ftp://127.0.0.1", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAcceptableServiceUrl(QUrl(QString::fromLatin1(c.url))), c.accepted) << c.url;
    CloudServicesConfig config;
    // Key and project are filled in, so that the authentication address is the one reason left for
    // the refusal.
    config.apiKey = QStringLiteral("k");
    config.projectId = QStringLiteral("p");
    config.authBaseUrl = QStringLiteral("http://10.0.0.1/auth");
    EXPECT_FALSE(config.configured()) << "a plain-http address off loopback leaves it unconfigured";
}

} // namespace
} // namespace mesavo::config
