/*
 * Declares the widget that puts a support controller on screen without owning it. The controller
 * and the open conversation are held through QPointers, which read as null once the object is
 * destroyed. The operations that may have to wait, such as leaving, selecting and creating, are
 * coroutines, so a caller awaits them or starts them detached. The selected ticket, the filter and
 * the wide flag are plain members that outsiders read through const accessors.
 */
#pragma once

// The shell's support destination: the account's tickets beside the selected conversation (one or the other
// below 1000 px), the activation of ticket support, the new-ticket dialog and the e-mail contact. It follows
// its controller; a change of signed-in account (and every reload) closes the open conversation.

#include "models/support_ticket.h"
#include "settings/app_version_info.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::support {
class DesktopSupportController;
}

namespace mesavo::ui {

class ApplicationForeground;
class DesktopSupportTicketsModel;
class SupportTicketDetailScreen;

class DesktopSupportPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 1000;
    static constexpr int kListWidth = 350;

    struct Options {
        std::function<void()> onOpenCompanyAccount;
        // The configuration's support address when none.
        std::optional<QString> supportEmail;
        settings::AppVersionLoader versionLoader;
        std::shared_ptr<ApplicationForeground> foreground;
    };

    // Both references are borrowed. The page keeps l10n as a reference, so the localizations must
    // outlive it.
    DesktopSupportPage(const AppLocalizations& l10n, support::DesktopSupportController& controller, Options options,
                       QWidget* parent = nullptr);
    ~DesktopSupportPage() override;

    // True means the conversation may be left. DesktopSupportService awaits this for the shell,
    // and answers true itself when no page is shown.
    QCoro::Task<bool> confirmLeave();
    QCoro::Task<> select(std::optional<SupportTicket> ticket);
    QCoro::Task<> refresh();
    QCoro::Task<> create();
    QCoro::Task<> contact();
    QCoro::Task<> accept();

    const std::optional<SupportTicket>& selectedTicket() const { return m_selected; }
    SupportTicketDetailScreen* conversation() const;
    bool wide() const { return m_wide; }
    bool showFinished() const { return m_showFinished; }
    QList<SupportTicket> visibleTickets() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    void rebuild();
    void rebuildList();
    void layoutWorkspace();
    void showEmpty(const QString& message, const QString& label, std::function<void()> action);
    void setShowFinished(bool finished);
    QString supportEmail() const;

    const AppLocalizations& m_l10n;
    // Turns null by itself when the controller is destroyed, so test it before use and again after
    // every co_await.
    QPointer<support::DesktopSupportController> m_controller;
    Options m_options;
    // Holds the ticket by value, so it stays readable whatever happens to the list it came from,
    // but it does not follow later changes unless it is assigned again.
    std::optional<SupportTicket> m_selected;
    bool m_showFinished = false;
    bool m_accepting = false;
    bool m_wide = true;
    std::optional<QString> m_identityUid;

    QToolButton* m_refresh = nullptr;
    QPushButton* m_newTicket = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QPushButton* m_bannerRetry = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyMessage = nullptr;
    QPushButton* m_emptyAction = nullptr;
    std::function<void()> m_emptyHandler;
    QWidget* m_workspace = nullptr;
    QWidget* m_listPanel = nullptr;
    QWidget* m_conversationPanel = nullptr;
    QWidget* m_noSelection = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_inProgressChip = nullptr;
    QPushButton* m_finishedChip = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_listEmpty = nullptr;
    DesktopSupportTicketsModel* m_model = nullptr;
    // Null while no conversation exists, and again as soon as the screen is deleted, whoever
    // deletes it.
    QPointer<SupportTicketDetailScreen> m_conversation;
};

} // namespace mesavo::ui
