#pragma once

// The settings hub's "support" entry. Compact: the state of ticket support, its activation with the consent
// question, the way into the ticket list and the store review. Desktop: the support e-mail with a prefilled
// message, the copied diagnosis and a pointer to the shell's support page.

#include "settings/app_version_info.h"
#include "support/tickets/support_session.h"
#include "support/usage/app_review_prompt_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
}

namespace mesavo::cloud {
class CloudApp;
class UrlLauncher;
}

namespace mesavo::ui {

class SupportSection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        cloud::CloudApp* cloud = nullptr;
        PreferenceStore* store = nullptr;
        std::shared_ptr<cloud::UrlLauncher> launcher;
        std::optional<QString> supportEmail;
        // The store page's addresses for a rating; none: the remote services' configuration.
        std::optional<support::StoreListingLinks> storeListing;
        settings::AppVersionLoader versionLoader;
        // How the ticket list is shown; pushed over the work area when empty. Completes when it closes.
        std::function<QCoro::Task<void>(QWidget* from)> openTicketList;
        // The consent question; the kit's question when empty.
        std::function<QCoro::Task<bool>(QWidget* from, QString title, QString body)> askConsent;
    };

    SupportSection(const AppLocalizations& l10n, bool desktop, Options options, QWidget* parent = nullptr);

    bool desktop() const { return m_desktop; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const std::optional<support::SupportAuthState>& authState() const { return m_authState; }
    const QString& versionText() const { return m_versionText; }

    QCoro::Task<> loadState();
    QCoro::Task<> activateOrOpenTicketCenter();
    QCoro::Task<> openStoreReview();
    QCoro::Task<> openEmailSupport();
    void copyDiagnosis();

    // The consent question's text for the state.
    static QString consentText(const AppLocalizations& l10n, const std::optional<support::SupportAuthState>& state);

private:
    void buildCompact();
    void buildDesktop();
    void refreshCompact();
    QString supportEmail() const;
    support::StoreListingLinks storeListing() const;

    const AppLocalizations& m_l10n;
    bool m_desktop;
    Options m_options;
    cloud::CloudApp* m_cloud;
    PreferenceStore* m_store;
    std::optional<support::SupportAuthState> m_authState;
    bool m_loading = true;
    bool m_busy = false;
    QString m_versionText = QStringLiteral("indisponivel");

    QWidget* m_progress = nullptr;
    QWidget* m_stateArea = nullptr;
    QLabel* m_statusTitle = nullptr;
    QLabel* m_statusLine = nullptr;
    QPushButton* m_activate = nullptr;
};

} // namespace mesavo::ui
