/*
 * Joins the signed-in company account with the support consent kept in the preference store. An
 * identity needs an initialised cloud app first and then a company user with an e-mail; asking for
 * a session throws without one, whereas loading the state merely reports what is there. Activating
 * support records the consent under the e-mail of the identity just obtained.
 */
#include "support/tickets/support_session.h"

#include "cloud/cloud_app.h"
#include "models/catalogue_access.h"
#include "models/clock.h"
#include "state/store/preference_store.h"
#include "support/company/company_account_session_service.h"

namespace mesavo::support {

QCoro::Task<void> SupportFirebaseService::ensureInitialized(cloud::CloudApp& cloud)
{
    if (cloud.initialized())
        co_return;
    auto init = cloud.ensureInitialized();
    co_await std::move(init);
}

bool SupportFirebaseService::hasInitializedApp(const cloud::CloudApp& cloud) { return cloud.initialized(); }

SupportConsentState SupportConsentService::load() const
{
    SupportConsentState state;
    // A flag that was never stored reads as not accepted; the e-mail and the time are read on
    // their own and stay empty when missing.
    state.accepted = m_store.getBool(QString::fromLatin1(kSupportConsentKey)).value_or(false);
    state.email = m_store.getString(QString::fromLatin1(kSupportConsentEmailKey));
    if (const auto at = m_store.getInt(QString::fromLatin1(kSupportConsentAtKey)))
        state.acceptedAt = LocalDateTime::fromEpochMilliseconds(*at);
    return state;
}

void SupportConsentService::accept(const QString& email) const
{
    m_store.setBool(QString::fromLatin1(kSupportConsentKey), true);
    m_store.setString(QString::fromLatin1(kSupportConsentEmailKey), email);
    m_store.setInt(QString::fromLatin1(kSupportConsentAtKey), Clock::currentEpochMilliseconds());
}

QString SupportAuthService::missingAccountMessage()
{
    return catalogue::interfaceLanguage()->supportMissingAccount();
}

// Uses the cloud app's sign-in state, so ensureSupportSession waits for the initialisation before
// calling this.
std::optional<SupportIdentity> SupportAuthService::companyIdentity() const
{
    const auto user = CompanyAccountSessionService(m_cloud.auth(), m_store).currentUser();
    if (!user || user->email.isEmpty())
        return std::nullopt;
    SupportIdentity identity{user->uid, user->email, std::nullopt};
    // An empty name is left as no value, so readers need not test for empty text as well.
    if (!user->displayName.isEmpty())
        identity.displayName = user->displayName;
    return identity;
}

QCoro::Task<SupportIdentity> SupportAuthService::ensureSupportSession()
{
    auto init = SupportFirebaseService::ensureInitialized(m_cloud);
    co_await std::move(init);
    const auto identity = companyIdentity();
    if (!identity)
        throw SupportAuthException(missingAccountMessage());
    co_return *identity;
}

QCoro::Task<SupportAuthState> SupportAuthService::loadState()
{
    SupportAuthState state;
    state.consentAccepted = m_consent.load().accepted;
    // Does not initialise the app: until something else has, both e-mails stay empty and
    // hasActiveSession is false, though the consent is still reported.
    if (SupportFirebaseService::hasInitializedApp(m_cloud)) {
        const auto user = CompanyAccountSessionService(m_cloud.auth(), m_store).currentUser();
        if (user) {
            // Unlike companyIdentity, this lets an empty e-mail through; hasActiveSession tests
            // for it.
            state.companyEmail = user->email;
            state.supportEmail = user->email;
        }
    }
    co_return state;
}

QCoro::Task<SupportIdentity> SupportAuthService::activateSupport()
{
    auto session = ensureSupportSession();
    const SupportIdentity identity = co_await std::move(session);
    m_consent.accept(identity.email);
    co_return identity;
}

} // namespace mesavo::support
