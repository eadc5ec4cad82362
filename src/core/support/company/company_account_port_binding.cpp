/*
 * Answers the online client's account questions from two sources, the cloud sign-in and the stored
 * marker. It caches nothing, so a listener that reads again after the change signal gets the state
 * of that moment.
 */
#include "support/company/company_account_port_binding.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "state/store/preference_store.h"
#include "support/company/company_account_session_service.h"

namespace mesavo::support {

CompanyAccountPortBinding::CompanyAccountPortBinding(cloud::CloudApp& cloud, PreferenceStore& store, QObject* parent)
    : online::CompanyAccountPort(parent), m_cloud(cloud), m_store(store)
{
    // Both sources are needed: the marker can change while the same user stays signed in, and the
    // user can change while the marker stays.
    connect(&CompanyAccountSessionService::changes(), &CompanyAccountChanges::changed, this, &CompanyAccountPort::changed);
    connect(&m_cloud.auth(), &cloud::CloudAuth::userChanged, this, &CompanyAccountPort::changed);
}

CompanyAccountPortBinding& CompanyAccountPortBinding::instance()
{
    // Created on first use and not deleted, so its destructor does not run during static teardown.
    static auto* binding = new CompanyAccountPortBinding(cloud::CloudApp::instance(), PreferenceStore::instance());
    return *binding;
}

std::optional<online::CompanyAccountUser> CompanyAccountPortBinding::currentUser() const
{
    const auto user = CompanyAccountSessionService(m_cloud.auth(), m_store).currentUser();
    if (!user)
        return std::nullopt;
    return online::CompanyAccountUser{user->uid};
}

QCoro::Task<QString> CompanyAccountPortBinding::idToken(bool forceRefresh)
{
    auto token = m_cloud.auth().idToken(forceRefresh);
    co_return co_await std::move(token);
}

} // namespace mesavo::support
