/*
 * Builds the cloud services over one configuration, one HTTP client and one secret store, and
 * holds the program's single instance. The services keep references to the client, so they are
 * created after it and released before it. A stored session comes back only through
 * ensureInitialized(); building the object reads nothing from the secret store.
 */
#include "cloud/cloud_app.h"

#include "cloud/analytics_sink.h"
#include "cloud/cloud_auth.h"
#include "cloud/cloud_errors.h"
#include "cloud/cloud_http.h"
#include "cloud/firestore_document_store.h"
#include "cloud/functions_client.h"
#include "cloud/secret_store.h"

namespace mesavo::cloud {

namespace {
bool g_programAppInitialized = false;
const CloudApp* g_programApp = nullptr;
}

// A null secret store is replaced by one in memory, and a null client by a fresh CloudHttp.
CloudApp::CloudApp(config::CloudServicesConfig config, std::shared_ptr<SecretStore> secrets, std::shared_ptr<CloudHttp> http)
    : m_config(std::move(config)),
      m_secrets(secrets ? std::move(secrets) : std::make_shared<MemorySecretStore>()),
      m_http(http ? std::move(http) : std::make_shared<CloudHttp>())
{
    m_auth = std::make_unique<CloudAuth>(m_config, *m_http, *m_secrets);
    m_documents = std::make_unique<FirestoreDocumentStore>(m_config, *m_http, m_auth.get());
    m_functions = std::make_unique<FunctionsClient>(m_config, *m_http);
    m_analytics = std::make_unique<MeasurementAnalyticsSink>(m_config, *m_http);
    m_configured = m_config.configured();
}

CloudApp::~CloudApp()
{
    // Listeners and requests go before the client they use.
    m_documents.reset();
    m_functions.reset();
    m_analytics.reset();
    m_auth.reset();
}

// The empty deleter lets the shared_ptr point at the keychain singleton without owning it.
CloudApp& CloudApp::instance()
{
    // The keyring outlives every use of it by the app.
    static CloudApp app(config::RemoteServicesConfig::instance().cloud,
                        std::shared_ptr<SecretStore>(&KeychainSecretStore::instance(), [](SecretStore*) {}));
    g_programApp = &app;
    return app;
}

bool CloudApp::hasInitializedApp() { return g_programAppInitialized; }

DocumentStore& CloudApp::documents() { return *m_documents; }

QCoro::Task<void> CloudApp::ensureInitialized()
{
    if (m_initialized)
        co_return;
    if (!m_configured)
        throw CloudNotConfiguredError(QStringLiteral("backend não configurado (sem projeto em remote_services.json)"));
    // Set before the wait, so a call made meanwhile starts no second restore; it returns at once,
    // perhaps before the user is known.
    m_initialized = true;
    if (this == g_programApp)
        g_programAppInitialized = true;
    co_await m_auth->restoreSession();
}

} // namespace mesavo::cloud
