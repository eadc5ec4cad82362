#pragma once

// The online ordering client's view of the company account: the marked account, the signed-in user's token,
// and one change signal for a new mark or clear and for every change of the signed-in user.

#include "online/company_account_port.h"

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::cloud {
class CloudApp;
}

namespace mesavo::support {

class CompanyAccountPortBinding : public online::CompanyAccountPort {
    Q_OBJECT
public:
    CompanyAccountPortBinding(cloud::CloudApp& cloud, PreferenceStore& store, QObject* parent = nullptr);
    // The program's, over its cloud app and preference store.
    static CompanyAccountPortBinding& instance();

    std::optional<online::CompanyAccountUser> currentUser() const override;
    QCoro::Task<QString> idToken(bool forceRefresh) override;

private:
    cloud::CloudApp& m_cloud;
    PreferenceStore& m_store;
};

} // namespace mesavo::support
