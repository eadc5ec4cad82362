#pragma once

// The store's online menu on this device: the sign-in and profile prompts, the setup wizard while the
// online store still needs its first setup, and otherwise the main panel with the public address, the
// publish, unpublish and link actions, the pending copy and the way to the receiving settings. Everything it
// shows comes from the runtime's menu client; it owns no data.

#include "models/change_notifier.h"
#include "online/online_page_host.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
class PreferenceStore;
}
namespace mesavo::online {
class OnlineMenuService;
}

namespace mesavo::ui {

class OnlineMenuScreen : public QWidget {
    Q_OBJECT
public:
    OnlineMenuScreen(AppState& state, PreferenceStore& store, OnlinePageHost host, QWidget* parent = nullptr);
    ~OnlineMenuScreen() override;

    // "linked", "store", "url", "busy", "pending", "status", "linkRetry" as JSON text.
    static QString fingerprint(const online::OnlineMenuService& service);
    // What the page shows now: "none", "sign-in", "link-retry", "profile", "setup" or "main".
    QString shownView() const { return m_view; }
    int buildCount() const { return m_builds; }

Q_SIGNALS:
    void rebuilt();

private:
    void serviceChanged();
    void rebuild();
    enum class Prompt { signIn, profile, linkRetry };
    QWidget* prompt(Prompt kind);
    QWidget* mainPanel();
    QCoro::Task<> signIn();
    QCoro::Task<> openBusiness();
    QCoro::Task<> linkAgain();
    QCoro::Task<> publishFlow();
    QCoro::Task<> unpublishFlow();
    QCoro::Task<> discardFlow();
    QCoro::Task<> changeLinkFlow();
    QCoro::Task<> openOrdersSettings();
    QCoro::Task<std::optional<QString>> askForSlug();
    void copyLink();
    void openLink();

    AppState& m_state;
    PreferenceStore& m_store;
    // The state's language when the page was made; a language switch builds the pages again.
    std::unique_ptr<AppLocalizations> m_l10n;
    OnlinePageHost m_host;
    online::OnlineMenuService* m_service = nullptr;
    ChangeNotifier::ListenerId m_serviceListener = 0;
    ChangeNotifier::ListenerId m_stateListener = 0;
    std::optional<QString> m_fingerprint;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    QString m_view = QStringLiteral("none");
    int m_builds = 0;
};

} // namespace mesavo::ui
