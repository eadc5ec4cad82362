#pragma once

// The maker's company and ticket functions over the fake backend, as a scripted run needs them: each account
// has one store (an id and a name), the ticket function writes the ticket document under the caller's
// support user. The account, store and e-mail come from the token, never from the body.

#include "support/cloud/fake_cloud_server.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace mesavo::test {

struct FakeCompanyStore {
    QString id;
    QString name = QStringLiteral("Loja Mesavo");
};

class FakeCompanyFunctions {
public:
    explicit FakeCompanyFunctions(FakeCloudServer& server);
    // Registers "api/get-company-profile", "api/sync-company-business-name" and "api/create-support-ticket".
    void install();
    // The store of an account, made on first use.
    FakeCompanyStore& storeOf(const QString& uid);
    // Each request body the functions received, as sent.
    std::function<void(const QString& path, const QByteArray& body)> onBody;

private:
    FakeCloudServer& m_server;
    std::map<QString, FakeCompanyStore> m_stores;
    int m_tickets = 0;
};

} // namespace mesavo::test
