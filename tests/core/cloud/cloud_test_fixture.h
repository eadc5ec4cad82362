/*
 * Common ground for the cloud tests: it starts the server, builds an initialized app against it
 * and offers a ready sign-in. Tests can drop the app and call makeApp() again, and the session
 * then carries over through the shared secrets.
 */
#pragma once

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "cloud/secret_store.h"
#include "support/cloud/fake_cloud_server.h"
#include "support/task_wait.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace mesavo::test {

// A cloud app over a fresh fake backend and an in-memory secret store.
class CloudFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first, since makeApp() initializes against this server's config.
        server.start();
        app = makeApp();
    }
    std::unique_ptr<cloud::CloudApp> makeApp()
    {
        auto made = std::make_unique<cloud::CloudApp>(server.cloudConfig(), secrets);
        waitOrThrow(made->ensureInitialized());
        return made;
    }
    cloud::CloudUser signInAlice()
    {
        server.addUser(QStringLiteral("alice@example.com"), QStringLiteral("s3cret!"), QStringLiteral("Alice"));
        return waitOrThrow(app->auth().signIn(QStringLiteral("alice@example.com"), QStringLiteral("s3cret!")));
    }

    TempDataDir dataDir;
    FakeCloudServer server;
    std::shared_ptr<cloud::MemorySecretStore> secrets = std::make_shared<cloud::MemorySecretStore>();
    // Declared last and so destroyed first, while the server and secrets still exist.
    std::unique_ptr<cloud::CloudApp> app;
};

} // namespace mesavo::test
