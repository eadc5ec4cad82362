#pragma once

// The cloud backend as one object: its configuration, the HTTP client, authentication, documents, functions
// and analytics. The program uses instance(); tests build their own over a fake server.

#include "config/remote_services_config.h"

#include <QCoroTask>
#include <memory>

namespace mesavo::cloud {

class AnalyticsSink;
class CloudAuth;
class CloudHttp;
class DocumentStore;
class FirestoreDocumentStore;
class FunctionsClient;
class SecretStore;

class CloudApp {
public:
    CloudApp(config::CloudServicesConfig config, std::shared_ptr<SecretStore> secrets,
             std::shared_ptr<CloudHttp> http = {});
    ~CloudApp();
    CloudApp(const CloudApp&) = delete;
    CloudApp& operator=(const CloudApp&) = delete;

    // The program's app, over the remote services' configuration and the keyring.
    static CloudApp& instance();
    // Whether the program's app was initialised (ensureInitialized succeeded).
    static bool hasInitializedApp();

    // Restores the stored session once. Throws CloudNotConfiguredError when no project is configured.
    QCoro::Task<void> ensureInitialized();
    bool initialized() const { return m_initialized; }
    bool configured() const { return m_configured; }

    const config::CloudServicesConfig& config() const { return m_config; }
    CloudHttp& http() { return *m_http; }
    CloudAuth& auth() { return *m_auth; }
    DocumentStore& documents();
    FirestoreDocumentStore& firestore() { return *m_documents; }
    FunctionsClient& functions() { return *m_functions; }
    AnalyticsSink& analytics() { return *m_analytics; }
    SecretStore& secrets() { return *m_secrets; }

private:
    config::CloudServicesConfig m_config;
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<CloudHttp> m_http;
    std::unique_ptr<CloudAuth> m_auth;
    std::unique_ptr<FirestoreDocumentStore> m_documents;
    std::unique_ptr<FunctionsClient> m_functions;
    std::unique_ptr<AnalyticsSink> m_analytics;
    bool m_initialized = false;
    bool m_configured = false; // the configuration never changes; its check parses every address
};

} // namespace mesavo::cloud
