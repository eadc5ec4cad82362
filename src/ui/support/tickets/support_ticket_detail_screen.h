#pragma once

// One ticket's conversation: its subject, status and chips, the messages live from the cloud, and either the
// reply bar or, once the ticket is closed, the closed-ticket panel. Opening it clears the ticket's unread
// mark and each support message shown is marked read; in desktop mode only while the application is in the
// foreground.

#include "models/support_ticket.h"
#include "support/tickets/support_ticket_repository.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QListView;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
}

namespace mesavo::cloud {
class CloudApp;
}

namespace mesavo::ui {

class ClosedTicketPanel;
class SupportMessageDelegate;

// Whether the application is in the foreground, and when that changes. The default follows the
// application's state; tests switch their own.
class ApplicationForeground : public QObject {
    Q_OBJECT
public:
    explicit ApplicationForeground(QObject* parent = nullptr);
    virtual bool active() const;
    static std::shared_ptr<ApplicationForeground> program();
Q_SIGNALS:
    void changed();
};

class SupportMessagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { MessageRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void replace(QList<SupportTicketMessage> messages);
    const QList<SupportTicketMessage>& messages() const { return m_messages; }

private:
    QList<SupportTicketMessage> m_messages;
};

class SupportTicketDetailScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool desktopMode = false;
        std::function<void()> onClose;
        // The program's when null.
        cloud::CloudApp* cloud = nullptr;
        PreferenceStore* store = nullptr;
        std::shared_ptr<ApplicationForeground> foreground;
        int pressMilliseconds = 120;
    };

    SupportTicketDetailScreen(const AppLocalizations& l10n, SupportTicket ticket, QString ownerUid, QString ownerEmail,
                              Options options, QWidget* parent = nullptr);
    ~SupportTicketDetailScreen() override;

    // True when the screen may be left: false while anything is being sent; a question before unsent text
    // goes.
    QCoro::Task<bool> confirmLeave();
    QCoro::Task<> sendReply();

    const SupportTicket& ticket() const { return m_ticket; }
    const QString& ownerUid() const { return m_ownerUid; }
    const QString& ownerEmail() const { return m_ownerEmail; }
    std::chrono::milliseconds pollInterval() const;
    bool sending() const { return m_sending; }
    bool desktopMode() const { return m_options.desktopMode; }
    const QSet<QString>& pendingSeenIds() const { return m_pendingSeenIds; }
    ClosedTicketPanel* closedPanel() const { return m_closedPanel; }
    const AppLocalizations& l10n() const { return m_l10n; }
    support::SupportTicketRepository repository() const;
    // The family every text of the screen uses (page mode: the bundled faces).
    QFont font(int pixelSize, int weight, bool heading) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader();
    void applyTicket(const SupportTicket& ticket);
    void showMessages(QList<SupportTicketMessage> messages);
    void showMessagesError();
    void scheduleSupportMessagesSeen();
    bool marksAllowed() const;
    void markTicketAsSeen();
    void setSending(bool sending);

    const AppLocalizations& m_l10n;
    SupportTicket m_ticket;
    QString m_ownerUid;
    QString m_ownerEmail;
    Options m_options;
    cloud::CloudApp* m_cloud;
    PreferenceStore* m_store;
    support::SupportTicketRepository::Listener m_messagesSubscription;
    support::SupportTicketRepository::Listener m_ticketSubscription;
    bool m_messagesArrived = false;
    QSet<QString> m_pendingSeenIds;
    bool m_sending = false;

    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_categoryChip = nullptr;
    QWidget* m_priorityChip = nullptr;
    QWidget* m_statusChip = nullptr;
    QWidget* m_chipsRow = nullptr;
    QStackedWidget* m_messageArea = nullptr;
    QListView* m_list = nullptr;
    SupportMessagesModel* m_model = nullptr;
    SupportMessageDelegate* m_delegate = nullptr;
    QStackedWidget* m_bottom = nullptr;
    QPlainTextEdit* m_reply = nullptr;
    QToolButton* m_send = nullptr;
    ClosedTicketPanel* m_closedPanel = nullptr;
};

} // namespace mesavo::ui
