/*
 * Keeps the accepted account's uid and optional email in the preference store and checks the
 * signed-in user against that uid. Writers store first and post afterwards, so a listener that
 * reads back on the signal finds the new state.
 */
#include "support/company/company_account_session_service.h"

#include "cloud/cloud_app.h"
#include "state/store/preference_store.h"

#include <QDebug>

namespace mesavo::support {

CompanyAccountChanges& CompanyAccountChanges::instance()
{
    static CompanyAccountChanges changes;
    return changes;
}

void CompanyAccountChanges::post()
{
    // Needs a running event loop in the thread this object belongs to; until that loop turns, no
    // listener hears of the change.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

CompanyAccountSessionService::CompanyAccountSessionService()
    : CompanyAccountSessionService(cloud::CloudApp::instance().auth(), PreferenceStore::instance())
{
}

std::optional<cloud::CloudUser> CompanyAccountSessionService::currentUser() const
{
    const auto user = m_auth.currentUser();
    if (!user)
        return std::nullopt;
    try {
        return matches(*user) ? user : std::nullopt;
    } catch (const std::exception& error) {
        // An unreadable marker counts as no match, so callers see no company account.
        qWarning().noquote() << "company account: marker unreadable:" << error.what();
        return std::nullopt;
    }
}

void CompanyAccountSessionService::mark(const std::optional<cloud::CloudUser>& user) const
{
    if (!user)
        return;
    PreferenceBatch batch;
    batch.setString(QString::fromLatin1(kCompanyAccountUidKey), user->uid);
    // A blank email removes the key, so an earlier account's address does not stay beside the new
    // uid.
    const QString email = user->email.trimmed();
    if (email.isEmpty())
        batch.remove(QString::fromLatin1(kCompanyAccountEmailKey));
    else
        batch.setString(QString::fromLatin1(kCompanyAccountEmailKey), email);
    m_store.commit(batch);
    changes().post();
}

bool CompanyAccountSessionService::matches(const cloud::CloudUser& user) const
{
    const auto stored = m_store.getString(QString::fromLatin1(kCompanyAccountUidKey));
    // Without a stored uid nobody matches; the email plays no part.
    return stored && *stored == user.uid;
}

void CompanyAccountSessionService::clear() const
{
    // The uid goes first: once it is gone, matches is false even if the email is still stored.
    m_store.remove(QString::fromLatin1(kCompanyAccountUidKey));
    m_store.remove(QString::fromLatin1(kCompanyAccountEmailKey));
    changes().post();
}

} // namespace mesavo::support
