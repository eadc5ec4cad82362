/*
 * Checks the parts of the update check that need no network: comparing versions, reading a
 * manifest, deciding whether it is newer, and choosing which addresses may be used. A manifest is
 * built from JSON or refused with UpdateFormatError; a check result then sets its version against
 * the current one. UpdateEndpoints is built from the configured hosts and answers which download
 * addresses are allowed and where manifests are found. The tests are mostly tables, with the row's
 * name or input printed on failure.
 */
#include "updates/desktop_update_manifest.h"
#include "updates/update_endpoints.h"
#include "updates/update_errors.h"
#include "updates/update_version.h"

#include <gtest/gtest.h>

namespace mesavo::updates {
namespace {

using Json = nlohmann::ordered_json;

// Has the length and digits of a SHA-256 in hexadecimal, already in lower case.
const std::string kSha(64, 'a');

TEST(UpdateVersionTest, ComparesAsTheRulesSay)
{
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    // Groups compare as numbers, so 1.10 is above 1.9 and 1.07 equals 1.7. Missing groups count as
    // zero, outer spaces and a "+5" suffix do not count, and text that is no version, including
    // one group or five, compares like 0.0.
    const Case cases[] = {
        {"1.7.69", "1.7.69.0", 0}, {"1.10", "1.9", 1},      {"1.7.9", "1.7.69", -1}, {"1.8.0+5", "1.8.0", 0},
        {"1.8.0+5", "1.8.0.0", 0}, {"1.07", "1.7", 0},      {"garbage", "0.0", 0},   {"garbage", "0.0.1", -1},
        {" 1.8 ", "1.7.70", 1},    {"1.2.3.4", "1.2.3", 1}, {"1", "0.0", 0},         {"1.2.3.4.5", "0.0", 0},
    };
    for (const Case& c : cases) {
        const int result = UpdateVersion::parse(QString::fromLatin1(c.left)).compareTo(UpdateVersion::parse(QString::fromLatin1(c.right)));
        // Only the sign of compareTo matters. The subtraction folds it to 1, 0 or -1: a result of
        // 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.left << " vs " << c.right;
    }
    // Asked directly, because in a comparison an invalid version looks the same as 0.0.
    EXPECT_FALSE(UpdateVersion::parse(QStringLiteral("v1.2")).isValid());
    EXPECT_FALSE(UpdateVersion::parse(QStringLiteral("1.2.")).isValid());
    EXPECT_FALSE(UpdateVersion::parse(QStringLiteral("1.٢")).isValid()); // digits of another script
}

TEST(DesktopUpdateManifestTest, AcceptsOnlyDocumentsThatKeepEveryRule)
{
    struct Case {
        const char* name;
        // Json rather than text, so a row can hold a number such as 1.8, or null, which leaves the
        // key out of the document.
        Json version;
        Json url;
        Json sha;
        bool accepted;
    };
    const Case cases[] = {
        {"plain", "1.8.0", "https://dl.example/a.zip", kSha, true},
        {"four groups", "1.2.3.4", "https://dl.example/a.zip", kSha, true},
        {"build suffix", "1.8.0+5", "https://dl.example/a.zip", kSha, true},
        {"number", 1.8, "https://dl.example/a.zip", kSha, true},
        {"upper-case digest", "1.8.0", "https://dl.example/a.zip", std::string(64, 'A'), true},
        {"one group", "1", "https://dl.example/a.zip", kSha, false},
        {"five groups", "1.2.3.4.5", "https://dl.example/a.zip", kSha, false},
        {"letter in front", "v1.8.0", "https://dl.example/a.zip", kSha, false},
        {"no version", nullptr, "https://dl.example/a.zip", kSha, false},
        {"plain http", "1.8.0", "http://dl.example/a.zip", kSha, false},
        {"relative address", "1.8.0", "/a.zip", kSha, false},
        {"no address", "1.8.0", nullptr, kSha, false},
        {"63 digits", "1.8.0", "https://dl.example/a.zip", std::string(63, 'a'), false},
        {"65 digits", "1.8.0", "https://dl.example/a.zip", std::string(65, 'a'), false},
        {"not hexadecimal", "1.8.0", "https://dl.example/a.zip", std::string(64, 'g'), false},
    };
    for (const Case& c : cases) {
        Json doc = Json::object();
        if (!c.version.is_null())
            doc["version"] = c.version;
        if (!c.url.is_null())
            doc["downloadUrl"] = c.url;
        doc["sha256"] = c.sha;
        doc["notes"] = "  Notas  ";
        doc["mandatory"] = true;
        if (c.accepted) {
            const auto manifest = DesktopUpdateManifest::fromJson(doc);
            EXPECT_EQ(manifest.notes(), QStringLiteral("Notas")) << c.name;
            // The same expected value for every accepted row: for the upper-case one it shows that
            // the digest is turned into lower case.
            EXPECT_EQ(manifest.sha256(), QString(64, QLatin1Char('a'))) << c.name;
        } else {
            try {
                DesktopUpdateManifest::fromJson(doc);
                // Reached only when nothing was thrown. It records the failure and lets the
                // remaining rows run.
                ADD_FAILURE() << c.name << " was accepted";
            } catch (const UpdateFormatError& e) {
                // The message is the same whichever rule is broken, so the row's name is what
                // tells them apart.
                EXPECT_EQ(e.message(), QStringLiteral("Manifesto de atualizacao invalido.")) << c.name;
            }
        }
    }
    // Has neither notes nor mandatory, so it also shows that both may be left out.
    const auto numeric = DesktopUpdateManifest::fromJson(Json{{"version", 1.8}, {"downloadUrl", "https://x.example/a"}, {"sha256", kSha}});
    EXPECT_EQ(numeric.version(), QStringLiteral("1.8"));
    // JSON that is no object and text that is no JSON both end in UpdateFormatError, so a caller
    // has one type to catch.
    EXPECT_THROW(DesktopUpdateManifest::fromBody("[1, 2]"), UpdateFormatError);
    EXPECT_THROW(DesktopUpdateManifest::fromBody("not json"), UpdateFormatError);
}

TEST(DesktopUpdateCheckResultTest, HasUpdateOnlyForAStrictlyNewerVersion)
{
    const auto manifestOf = [](const char* version) {
        return DesktopUpdateManifest::fromJson(Json{{"version", version}, {"downloadUrl", "https://x.example/a"}, {"sha256", kSha}});
    };
    // Measured against 1.7.69: an equal version written with a fourth group is no update, and
    // 1.7.9 is older because 9 is below 69.
    const std::pair<const char*, bool> cases[] = {
        {"1.7.69", false}, {"1.7.69.0", false}, {"1.7.70", true}, {"1.8", true}, {"1.7.9", false}, {"1.8.0+5", true},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(DesktopUpdateCheckResult(QStringLiteral("1.7.69"), manifestOf(version)).hasUpdate(), expected) << version;
    EXPECT_FALSE(DesktopUpdateCheckResult(QStringLiteral("1.7.69"), std::nullopt).hasUpdate());
    // A current version that cannot be read counts as 0.0, so even 0.0.1 is offered.
    EXPECT_TRUE(DesktopUpdateCheckResult(QStringLiteral("unknown"), manifestOf("0.0.1")).hasUpdate());
}

TEST(UpdateEndpointsTest, AllowsOnlyHttpsOnTheThreeDownloadHosts)
{
    config::UpdatesConfig config;
    config.downloadHost = QStringLiteral("dl.example");
    config.fallbackHost = QStringLiteral("web.example");
    // An entry's port is part of the match: this one allows port 4443 and refuses the same address
    // without it. An entry without a port stands for 443, so dl.example matches with ":443"
    // written out but not with ":8443".
    config.cloudAppHost = QStringLiteral("127.0.0.1:4443");
    // Set to show that the telemetry host does not count as a download host.
    config.telemetryHost = QStringLiteral("control.example");
    const auto endpoints = UpdateEndpoints::fromConfig(config);
    // The host must match as a whole, so a name that merely begins with dl.example is refused. A
    // user name in the address is refused even on an allowed host.
    const std::pair<const char*, bool> cases[] = {
        {"https://dl.example/a.zip", true},
        {"https://dl.example:443/a.zip", true},
        {"https://web.example/a.zip", true},
        {"https://127.0.0.1:4443/a.zip", true},
        {"https://127.0.0.1/a.zip", false},
        {"https://dl.example:8443/a.zip", false},
        {"http://dl.example/a.zip", false},
        {"https://user:pw@dl.example/a.zip", false},
        {"https://user@dl.example/a.zip", false},
        {"https://control.example/a.zip", false},
        {"https://evil.example/a.zip", false},
        {"https://dl.example.evil.example/a.zip", false},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(endpoints.allowed(QUrl(QString::fromLatin1(url))), expected) << url;
    // The label follows the role of the matching entry: downloadHost gives "vps", fallbackHost
    // gives "firebase".
    EXPECT_EQ(endpoints.serverLabel(QUrl(QStringLiteral("https://dl.example/a"))), QStringLiteral("vps"));
    EXPECT_EQ(endpoints.serverLabel(QUrl(QStringLiteral("https://web.example/a"))), QStringLiteral("firebase"));

    // An empty entry matches nothing, not even an address without a host.
    const auto none = UpdateEndpoints::fromConfig({});
    EXPECT_FALSE(none.allowed(QUrl(QStringLiteral("https:///a.zip"))));
    // Empty hosts give no manifest address at all, rather than one without a host.
    EXPECT_TRUE(none.manifestUrls().isEmpty());
}

TEST(UpdateEndpointsTest, ReadsTheUpdatesSectionOfTheConfiguration)
{
    const auto config = config::RemoteServicesConfig::fromJson(nlohmann::ordered_json::parse(R"({"updates": {
        "downloadHost": " dl.example ", "fallbackHost": "web.example:8443", "cloudAppHost": 7, "telemetryHost": ""}})"));
    EXPECT_EQ(config.updates.downloadHost, QStringLiteral("dl.example"));
    EXPECT_EQ(config.updates.fallbackHost, QStringLiteral("web.example:8443"));
    // The number 7 is not text; it is read as an empty host and does not spoil the rest of the
    // section.
    EXPECT_TRUE(config.updates.cloudAppHost.isEmpty());
    const auto endpoints = UpdateEndpoints::fromConfig(config.updates);
    // One address for each of the two hosts, the fallback second. An ASSERT, since the next line
    // reads index 1.
    ASSERT_EQ(endpoints.manifestUrls().size(), 2);
    EXPECT_EQ(endpoints.manifestUrls()[1].toString(), QStringLiteral("https://web.example:8443/desktop/manifest.json"));
    // An empty telemetry host leaves the optional unset, so there is no address to send to.
    EXPECT_FALSE(endpoints.telemetry.has_value());
}

} // namespace
} // namespace mesavo::updates
