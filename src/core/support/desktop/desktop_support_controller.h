#pragma once

// The desktop support state the shell owns and its support page and composer read: the support identity,
// whether consent was given for it, the company profile, the account's live tickets, loading and what went
// wrong. Reloads overlap; only the newest one applies what it found.

#include "cloud/document_store.h"
#include "models/support_ticket.h"
#include "support/company/company_profile_service.h"
#include "support/tickets/support_session.h"
#include "support/tickets/support_ticket_repository.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::support {

class DesktopSupportController : public QObject {
    Q_OBJECT
public:
    using TicketsListener = std::function<void(QList<SupportTicket>)>;
    // What went wrong, told by the page in its own language.
    enum class Error { signedOut, load, stream };
    using WatchTickets = std::function<std::unique_ptr<cloud::ListenerHandle>(const QString& uid, TicketsListener onChange,
                                                                            cloud::ListenerErrorHandler onError)>;

    // Every part defaults to the program's (over the cloud app and store given, else the program's own).
    struct Services {
        cloud::CloudApp* cloud = nullptr;
        PreferenceStore* store = nullptr;
        std::function<QCoro::Task<SupportIdentity>()> ensureSession;
        std::function<SupportConsentState()> loadConsent;
        std::function<void(const QString& email)> acceptConsent;
        std::function<QCoro::Task<CompanyProfile>()> loadProfile;
        WatchTickets watchTickets;
    };

    explicit DesktopSupportController(Services services, QObject* parent = nullptr);
    // The program's cloud app and store.
    DesktopSupportController();
    ~DesktopSupportController() override;

    // Follows the cloud app's changes of signed-in user, each starting a reload.
    void start();
    QCoro::Task<void> reload();
    // Stores the consent for the identity's e-mail and reloads; nothing without an identity.
    QCoro::Task<void> accept();
    void dispose();

    const std::optional<SupportIdentity>& identity() const { return m_identity; }
    const std::optional<CompanyProfile>& profile() const { return m_profile; }
    const QList<SupportTicket>& tickets() const { return m_tickets; }
    bool loading() const { return m_loading; }
    bool consentMatches() const { return m_consentMatches; }
    const std::optional<Error>& error() const { return m_error; }
    bool disposed() const { return m_disposed; }
    int generation() const { return m_generation; }
    int unread() const;

    // The cloud app and store the parts work on, for the page's conversation and the composer.
    cloud::CloudApp& cloud() const { return *m_cloud; }
    PreferenceStore& store() const { return *m_store; }
    SupportTicketRepository repository() const { return SupportTicketRepository(*m_cloud, *m_store); }

    static QString errorText(const AppLocalizations& l10n, Error error);

Q_SIGNALS:
    void changed();

private:
    bool current(int generation) const { return !m_disposed && m_generation == generation; }

    cloud::CloudApp* m_cloud;
    PreferenceStore* m_store;
    Services m_services;
    std::optional<SupportIdentity> m_identity;
    std::optional<CompanyProfile> m_profile;
    QList<SupportTicket> m_tickets;
    bool m_loading = false;
    bool m_consentMatches = false;
    std::optional<Error> m_error;
    int m_generation = 0;
    bool m_disposed = false;
    QMetaObject::Connection m_authSubscription;
    std::unique_ptr<cloud::ListenerHandle> m_ticketSubscription;
};

} // namespace mesavo::support
