/*
 * Checks how the online section of the remote services file becomes the addresses and timeouts the
 * online service runs with. One test reads the file that lies beside the test program, the other a
 * JSON text with untidy addresses.
 */
#include "online/online_service_config.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace mesavo::online {
namespace {

TEST(OnlineServiceConfigTest, TheShippedFileConfiguresNoService)
{
    // The path starts at the program's own folder, so the result doesn't depend on the working
    // directory.
    const auto services =
        config::RemoteServicesConfig::loadFile(QCoreApplication::applicationDirPath() + QStringLiteral("/data/remote_services.json"));
    ASSERT_TRUE(services.loaded);
    // Without this check a file lacking the section could also yield the empty addresses expected
    // below.
    ASSERT_TRUE(services.raw.contains("online"));
    const OnlineServiceConfig config = OnlineServiceConfig::fromRemoteServices(services, QStringLiteral("data"));
    EXPECT_TRUE(config.deviceApiBaseUrl.isEmpty());
    EXPECT_TRUE(config.publicMenuBaseUrl.isEmpty());
    EXPECT_TRUE(config.extraCaCertificates.isEmpty());
    EXPECT_EQ(config.requestTimeout, std::chrono::milliseconds(20000));
    EXPECT_EQ(config.uploadTimeout, std::chrono::milliseconds(60000));
    EXPECT_EQ(config.socketTimeout, std::chrono::milliseconds(15000));
}

TEST(OnlineServiceConfigTest, ReadsTheOnlineSection)
{
    const auto services = config::RemoteServicesConfig::fromJson(nlohmann::ordered_json::parse(
        R"({"online": {"deviceApiUrl": " https://api.example.com/device ", "publicMenuUrl": "https://menu.example.com/"}})"));
    const OnlineServiceConfig config = OnlineServiceConfig::fromRemoteServices(services, QStringLiteral("/data"));
    // The blanks are trimmed and the missing slash is added; the menu address already ends in one
    // and gets no second.
    EXPECT_EQ(config.deviceApiBaseUrl, QStringLiteral("https://api.example.com/device/")) << "paths land under the base";
    EXPECT_EQ(config.publicMenuBaseUrl, QStringLiteral("https://menu.example.com/"));
    EXPECT_EQ(config.dataFolder, QStringLiteral("/data"));
}

} // namespace
} // namespace mesavo::online
