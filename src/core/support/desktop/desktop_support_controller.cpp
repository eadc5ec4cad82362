/*
 * Holds the state of the support view (identity, company profile, consent match and live tickets)
 * and signals when it changes. reload clears that state, awaits the session and the profile, and
 * watches tickets only when the stored consent fits the signed-in email. start ties reload to
 * sign-in changes, and accept stores the consent and reloads. Overlapping reloads are kept apart
 * by a generation number: what an overtaken one brings back is dropped.
 */
#include "support/desktop/desktop_support_controller.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "cloud/cloud_errors.h"
#include "l10n/app_localizations.h"
#include "state/store/preference_store.h"

#include <QDebug>

namespace mesavo::support {

// Each service left empty gets a default over the chosen cloud app and store, so a caller can
// replace any of them separately.
DesktopSupportController::DesktopSupportController(Services services, QObject* parent)
    : QObject(parent), m_cloud(services.cloud ? services.cloud : &cloud::CloudApp::instance()),
      m_store(services.store ? services.store : &PreferenceStore::instance()), m_services(std::move(services))
{
    cloud::CloudApp* cloud = m_cloud;
    PreferenceStore* store = m_store;
    if (!m_services.ensureSession) {
        // A coroutine lambda reaches its captures through the closure, here held in m_services.
        // They are read before the first suspension; a use after the co_await could outlive the
        // controller.
        m_services.ensureSession = [cloud, store]() -> QCoro::Task<SupportIdentity> {
            SupportAuthService auth(*cloud, *store);
            auto session = auth.ensureSupportSession();
            co_return co_await std::move(session);
        };
    }
    if (!m_services.loadConsent)
        m_services.loadConsent = [store] { return SupportConsentService(*store).load(); };
    if (!m_services.acceptConsent)
        m_services.acceptConsent = [store](const QString& email) { SupportConsentService(*store).accept(email); };
    if (!m_services.loadProfile) {
        m_services.loadProfile = [cloud, store]() -> QCoro::Task<CompanyProfile> {
            CompanyProfileService profiles(*cloud, *store);
            auto load = profiles.load();
            co_return co_await std::move(load);
        };
    }
    if (!m_services.watchTickets) {
        m_services.watchTickets = [cloud, store](const QString& uid, TicketsListener onChange, cloud::ListenerErrorHandler onError) {
            // The repository is a temporary that ends with this statement; the returned handle is
            // what stands for the watch.
            return SupportTicketRepository(*cloud, *store)
                .watchTickets(uid, cloud->config().screenPoll, std::move(onChange), std::move(onError));
        };
    }
}

DesktopSupportController::DesktopSupportController() : DesktopSupportController(Services{}) {}

DesktopSupportController::~DesktopSupportController()
{
    dispose();
}

QString DesktopSupportController::errorText(const AppLocalizations& l10n, Error error)
{
    switch (error) {
    case Error::signedOut: return l10n.supportSignedOutError();
    case Error::load: return l10n.supportLoadError();
    case Error::stream: return l10n.supportStreamError();
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets the
    // compiler warn when a new one is not handled.
    return l10n.supportLoadError();
}

void DesktopSupportController::start()
{
    // The connection doubles as the started flag, so a second start does not connect twice. start
    // itself loads nothing.
    if (m_disposed || m_authSubscription)
        return;
    // The inner coroutine takes the controller as a parameter, which is copied into its frame. A
    // capture would be lost with the temporary lambda at the first suspension.
    m_authSubscription = connect(&m_cloud->auth(), &cloud::CloudAuth::userChanged, this, [this] {
        // Nobody waits for it; its own failures end in the error text.
        [](QPointer<DesktopSupportController> self) -> QCoro::Task<> {
            if (!self)
                co_return;
            try {
                auto again = self->reload();
                co_await std::move(again);
            } catch (const std::exception& error) {
                qWarning().noquote() << "desktop support: reload failed:" << error.what();
            }
        }(this);
    });
}

int DesktopSupportController::unread() const
{
    int count = 0;
    for (const auto& ticket : m_tickets) {
        // Counts tickets, not replies: two new replies in one ticket add 1.
        if (ticket.hasNewSupportReply())
            ++count;
    }
    return count;
}

QCoro::Task<void> DesktopSupportController::reload()
{
    if (m_disposed)
        co_return;
    // If reload 5 is still waiting when a sign-in change starts reload 6, then 5 is no longer
    // current when it resumes and its result is not published.
    const int generation = ++m_generation;
    auto previous = std::move(m_ticketSubscription);
    // Cleared before the first await, so the previous user's data is not shown while the next
    // account loads.
    m_identity.reset();
    m_profile.reset();
    m_tickets = {};
    m_error.reset();
    m_loading = true;
    m_consentMatches = false;
    Q_EMIT changed();
    // Destroying the handle ends its polling at once.
    previous.reset();

    QPointer<DesktopSupportController> self(this);
    std::optional<SupportIdentity> identity;
    std::optional<CompanyProfile> profile;
    SupportConsentState consent;
    std::optional<Error> failure;
    try {
        auto session = m_services.ensureSession();
        identity = co_await std::move(session);
        // The controller may be destroyed during an await, so self is checked before any member is
        // touched again.
        if (!self)
            co_return;
        consent = m_services.loadConsent();
        auto loadProfile = m_services.loadProfile();
        profile = co_await std::move(loadProfile);
        if (!self)
            co_return;
    } catch (const SupportAuthException&) {
        // The specific handlers must stand before std::exception, or a signed-out user would get
        // the general load error.
        failure = Error::signedOut;
    } catch (const cloud::CloudNotConfiguredError&) {
        // A build without a cloud has no account to sign in with: the sign-in prompt alone says it, a banner
        // offering a retry could never succeed.
    } catch (const std::exception& error) {
        qDebug().noquote() << "desktop support: reload failed:" << error.what();
        failure = Error::load;
    }
    if (!self)
        co_return;
    // A profile failure after a good session also lands here, and the identity is then not
    // published. With no cloud configured both values are empty, so no error is set.
    if (failure || !identity) {
        if (failure && current(generation))
            m_error = failure;
    } else {
        // Leaves m_loading alone, because it now belongs to the newer reload.
        if (!current(generation))
            co_return;
        m_identity = identity;
        m_profile = profile;
        // Consent counts only for the exact email it was given with; after a switch to another
        // account it has to be given again.
        m_consentMatches = consent.accepted && consent.email && *consent.email == identity->email;
        if (m_consentMatches) {
            try {
                m_ticketSubscription = m_services.watchTickets(
                    identity->uid,
                    [self, generation](QList<SupportTicket> tickets) {
                        if (!self || !self->current(generation))
                            return;
                        self->m_tickets = std::move(tickets);
                        // A successful update clears an earlier stream error.
                        self->m_error.reset();
                        Q_EMIT self->changed();
                    },
                    [self, generation](const cloud::CloudError& error) {
                        if (!self || !self->current(generation))
                            return;
                        qDebug().noquote() << "desktop support: ticket stream ended:" << error.what();
                        // The tickets received so far stay; only the error is added.
                        self->m_error = Error::stream;
                        Q_EMIT self->changed();
                    });
            } catch (const std::exception& error) {
                qDebug().noquote() << "desktop support: subscribing failed:" << error.what();
                // Identity and profile stay published; only the ticket watch is missing.
                m_error = Error::load;
            }
        }
    }
    if (current(generation)) {
        m_loading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<void> DesktopSupportController::accept()
{
    if (!m_identity)
        co_return;
    // Must be stored before the reload, which reads it back to set m_consentMatches and open the
    // ticket watch.
    m_services.acceptConsent(m_identity->email);
    auto again = reload();
    co_await std::move(again);
}

void DesktopSupportController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Makes a reload still waiting stale, so it publishes nothing when it resumes. The flag above
    // also turns later start and reload calls into no-ops.
    ++m_generation;
    if (m_authSubscription)
        disconnect(m_authSubscription);
    m_ticketSubscription.reset();
}

} // namespace mesavo::support
