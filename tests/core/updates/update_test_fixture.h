/*
 * Sets up the surroundings for tests that talk to update servers. SetUp goes in an order where
 * each step feeds the next: the authority supplies the certificate for both servers, the started
 * servers supply the configured hosts, and configuration, network options and store go into the
 * telemetry. The queue is read back from the store, not from the telemetry object.
 */
#pragma once

#include "state/store/preference_store.h"
#include "support/task_wait.h"
#include "support/test_environment.h"
#include "support/throwaway_ca.h"
#include "support/updates/fake_update_server.h"
#include "updates/desktop_download_telemetry.h"
#include "updates/update_endpoints.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>

namespace mesavo::test {

// Two loopback update servers (the download server and the fallback host) under one throwaway authority,
// a fresh preference store and an enabled telemetry that queues without sending.
class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            ca = std::make_unique<ThrowawayCa>();
        } catch (const std::exception& e) {
            // FAIL returns from SetUp before the servers, which need the authority, are made;
            // GoogleTest then skips the test body.
            FAIL() << "the test authority could not be made: " << e.what();
        }
        primary = std::make_unique<FakeUpdateServer>(ca->serverCertificate(), ca->serverKey());
        fallback = std::make_unique<FakeUpdateServer>(ca->serverCertificate(), ca->serverKey());
        // Both servers are started before their hostEntry() goes into the configuration below.
        primary->start();
        fallback->start();
        store = std::make_unique<PreferenceStore>(dataDir.filePath(QStringLiteral("prefs.sqlite")));
        network.extraCaCertificates = {ca->caCertificate()};
        config.downloadHost = primary->hostEntry();
        config.fallbackHost = fallback->hostEntry();
        telemetry = makeTelemetry();
    }

    // Built anew from config on each call, so a test that changes config afterwards gets the new
    // hosts here, but not in the telemetry already made.
    updates::UpdateEndpoints endpoints() const { return updates::UpdateEndpoints::fromConfig(config); }

    std::unique_ptr<updates::DesktopDownloadTelemetry> makeTelemetry(bool enabled = true)
    {
        updates::DesktopDownloadTelemetry::Options options;
        options.enabled = enabled;
        options.network = network;
        return std::make_unique<updates::DesktopDownloadTelemetry>(endpoints(), *store, options);
    }

    // No stored queue gives an empty array, so callers can loop without a check. Stored text that
    // is not JSON throws.
    nlohmann::ordered_json queuedEvents() const
    {
        const auto text = store->getString(updates::kDownloadEventsKey);
        return text ? nlohmann::ordered_json::parse(text->toStdString()) : nlohmann::ordered_json::array();
    }
    QStringList queuedStages() const
    {
        QStringList stages;
        for (const auto& record : queuedEvents())
            stages << QString::fromStdString(record["stage"].get<std::string>());
        return stages;
    }

    // Lets the event loop run for a fixed time, for work that gives no signal to wait on.
    static void settle(int ms = 50) { waitOrThrow(QCoro::sleepFor(std::chrono::milliseconds(ms))); }

    // Members are destroyed in reverse order: the telemetry before the store it was given, and the
    // data folder after the database inside it.
    TempDataDir dataDir;
    std::unique_ptr<ThrowawayCa> ca;
    std::unique_ptr<FakeUpdateServer> primary;
    std::unique_ptr<FakeUpdateServer> fallback;
    std::unique_ptr<PreferenceStore> store;
    updates::UpdateNetworkOptions network;
    config::UpdatesConfig config;
    std::unique_ptr<updates::DesktopDownloadTelemetry> telemetry;
};

// Values go in unchecked, so a test can also build a manifest that the parser refuses.
inline QByteArray manifestBody(const QString& version, const QString& url, const QString& sha,
                               const QString& notes = QStringLiteral("Correções"))
{
    nlohmann::ordered_json json{{"version", version.toStdString()}, {"downloadUrl", url.toStdString()},
                                {"sha256", sha.toStdString()}, {"notes", notes.toStdString()}};
    return QByteArray::fromStdString(json.dump());
}

} // namespace mesavo::test
