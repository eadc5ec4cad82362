#pragma once

// Where the store signs in to its company account (or creates one), sees the store the account holds, opens
// the store data to change the business name, and signs out. It also brings the account's business name in
// line with the local one when a change is pending or the account still holds the default name.

#include "online/online_program_binding.h"
#include "settings/sections/store_settings_screen.h"
#include "support/company/company_profile_auth_dialog.h"
#include "support/company/company_profile_service.h"

#include <QFrame>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
}

namespace mesavo::cloud {
class CloudApp;
}

namespace mesavo::ui {

struct DesktopScope;

// A store data save that sends the profile to the online store and the name to the company account; the
// online client is the program's unless a test names its own.
StoreProfilePushes companyStoreProfilePushes(cloud::CloudApp& cloud, PreferenceStore& store,
                                             std::optional<OnlineProfilePushTarget> online = std::nullopt);

class CompanyProfileScreen : public QFrame {
    Q_OBJECT
public:
    struct Options {
        // Shown inside a host page: content only. Otherwise a plain page of its own.
        bool embedded = false;
        bool desktopLayout = false;
        // Run after a sign-out, awaited.
        std::function<QCoro::Task<>()> onExitSession;
        // Empty: the program's.
        cloud::CloudApp* cloud = nullptr;
        // Empty: the dialog.
        std::function<QCoro::Task<std::optional<CompanyProfileCredentials>>(QWidget* parent)> askCredentials;
        // Empty: the store data page pushed over the work area; completes when it closes.
        std::function<QCoro::Task<>(QWidget* from)> openStoreData;
    };

    CompanyProfileScreen(const DesktopScope& scope, Options options, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> login();
    QCoro::Task<> signOut();
    QCoro::Task<> rename();

    // The message for an authentication code or a profile status.
    static QString errorText(const AppLocalizations& l10n, const QString& codeOrStatus);
    // The compact card's form: up to 12 characters whole; longer: the first 6, "…" and the last 4.
    static QString compactStoreId(const QString& id);

    bool signedIn() const { return m_signedIn; }
    bool loading() const { return m_loading; }
    const std::optional<support::CompanyProfile>& profile() const { return m_profile; }
    const std::optional<QString>& errorStatus() const { return m_error; }

Q_SIGNALS:
    // After every change of what the screen shows.
    void rendered();

private:
    QCoro::Task<> initialize();
    void render();
    QWidget* signedOutPanel();
    QWidget* errorPanel(const QString& status);
    QWidget* compactCard();
    cloud::CloudApp& cloudApp() const;

    const DesktopScope& m_scope;
    Options m_options;
    support::CompanyProfileService m_service;
    std::optional<support::CompanyProfile> m_profile;
    std::optional<QString> m_error;
    bool m_loading = true;
    bool m_signedIn = false;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace mesavo::ui
