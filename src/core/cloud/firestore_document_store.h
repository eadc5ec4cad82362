#pragma once

// The document database over its REST surface (v1). Listeners poll: the database's push method is a
// bidirectional stream that an HTTP/1.1 client cannot use. One poller per target, shared by its subscribers.

#include "cloud/document_store.h"
#include "config/remote_services_config.h"

#include <QHash>

namespace mesavo::cloud {

class CloudAuth;
class CloudHttp;
class DocumentPoller;

class FirestoreDocumentStore : public DocumentStore {
public:
    FirestoreDocumentStore(const config::CloudServicesConfig& config, CloudHttp& http, CloudAuth* auth);
    ~FirestoreDocumentStore() override;

    QCoro::Task<std::optional<CloudDocument>> get(QString path) override;
    QCoro::Task<void> commit(std::vector<DocumentWrite> writes) override;
    QCoro::Task<void> runTransaction(std::function<QCoro::Task<void>(DocumentTransaction&)> body) override;
    QCoro::Task<std::vector<CloudDocument>> query(CollectionQuery query) override;
    std::unique_ptr<ListenerHandle> listenDocument(QString path, std::chrono::milliseconds interval,
                                                   DocumentListener onChange, ListenerErrorHandler onError) override;
    std::unique_ptr<ListenerHandle> listenQuery(CollectionQuery query, std::chrono::milliseconds interval,
                                                QueryListener onChange, ListenerErrorHandler onError) override;

    // "projects/<p>/databases/<d>/documents"
    QString documentsRoot() const;
    // The JSON form of one write of a commit.
    nlohmann::ordered_json encodeWrite(const DocumentWrite& write) const;
    // A delay between transaction attempts, growing with the attempt, jittered; tests shorten it.
    void setRetryBaseDelay(std::chrono::milliseconds delay) { m_retryBase = delay; }
    int pollerCount() const { return static_cast<int>(m_pollers.size()); }

    // Used by the pollers.
    QCoro::Task<std::optional<CloudDocument>> getIn(QString path, QByteArray transaction);
    void dropPoller(const QString& key);

private:
    QCoro::Task<QByteArray> call(QByteArray method, QString resource, QByteArray body, qint64 maxBytes);
    QCoro::Task<void> commitIn(std::vector<DocumentWrite> writes, QByteArray transaction);
    void repollTouched(const std::vector<DocumentWrite>& writes);
    std::shared_ptr<DocumentPoller> pollerFor(const QString& key, std::function<std::shared_ptr<DocumentPoller>()> make);

    config::CloudServicesConfig m_config;
    CloudHttp& m_http;
    CloudAuth* m_auth;
    std::chrono::milliseconds m_retryBase{200};
    QHash<QString, std::shared_ptr<DocumentPoller>> m_pollers;
};

// The document of a resource name under the given root, or none (another root, a bad id) with a warning.
std::optional<CloudDocument> documentFromJson(const nlohmann::ordered_json& json, const QString& documentsRoot);

} // namespace mesavo::cloud
