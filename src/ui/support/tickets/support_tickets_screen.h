#pragma once

// The store owner's support tickets as a full page: the support session resolved from the company account,
// the tickets live from the cloud split in progress / finished, attention first, a card opening each
// conversation and "Novo ticket" with its sheet.

#include "models/support_ticket.h"
#include "support/tickets/support_session.h"
#include "support/tickets/support_ticket_repository.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QComboBox;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class SupportTicketListModel;

// What the new-ticket sheet hands back: subject and message trimmed, never empty.
struct NewTicketPayload {
    QString subject;
    QString category;
    QString priority;
    QString message;
};

// Sends a confirmed draft: none when the ticket was made, else the text of the failure.
using NewTicketSubmit = std::function<QCoro::Task<std::optional<QString>>(NewTicketPayload)>;

// The sheet's content; a fresh one for every opening.
class NewTicketSheet : public QWidget {
    Q_OBJECT
public:
    explicit NewTicketSheet(const AppLocalizations& l10n, QWidget* parent = nullptr);
    // None (and the snack bar) when subject or message is blank.
    std::optional<NewTicketPayload> confirm();
    // With a submit, "Criar ticket" sends the draft itself: one press, one request, the fields locked while it
    // runs; a failure keeps the draft and says why on the sheet, a success emits created.
    void setSubmit(NewTicketSubmit submit) { m_submit = std::move(submit); }
    bool sending() const { return m_sending; }

Q_SIGNALS:
    void confirmed();
    void created();

private:
    QCoro::Task<> send();
    void setSending(bool sending);

    const AppLocalizations& m_l10n;
    NewTicketSubmit m_submit;
    bool m_sending = false;
    QLineEdit* m_subject = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_priority = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QPushButton* m_create = nullptr;
};

// Opens the sheet over the parent; true when a ticket was made through submit, false when dismissed.
QCoro::Task<bool> openNewTicketSheet(QWidget* parent, const AppLocalizations& l10n, NewTicketSubmit submit);

class SupportTicketsScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The program's when null.
        cloud::CloudApp* cloud = nullptr;
        PreferenceStore* store = nullptr;
        // The reply watch's activation; the program's watcher when empty.
        std::function<QCoro::Task<void>(support::SupportIdentity)> activateReplies;
        std::function<QCoro::Task<std::optional<QString>>()> versionText;
        // How a conversation is shown; pushed over the work area when empty.
        std::function<QCoro::Task<void>(QWidget* from, QWidget* conversation)> openConversation;
    };

    SupportTicketsScreen(const AppLocalizations& l10n, Options options, QWidget* parent = nullptr);
    ~SupportTicketsScreen() override;

    QCoro::Task<> bootstrap();
    QCoro::Task<> openComposer();
    void setFilter(const QString& filter);

    bool loading() const { return m_loading; }
    bool failed() const { return m_error.has_value(); }
    const std::optional<support::SupportIdentity>& identity() const { return m_identity; }
    const QString& storeName() const { return m_storeName; }
    const QString& appVersion() const { return m_appVersion; }
    const QString& filter() const { return m_filter; }
    const QList<SupportTicket>& delivered() const { return m_delivered; }
    QList<SupportTicket> shownTickets() const;
    int subscriptions() const { return m_subscriptionCount; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void subscribe();
    void rebuildContent();
    QCoro::Task<> openTicket(SupportTicket ticket);
    support::SupportTicketRepository repository() const;
    bool m_composing = false;

    const AppLocalizations& m_l10n;
    Options m_options;
    cloud::CloudApp* m_cloud;
    PreferenceStore* m_store;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<support::SupportIdentity> m_identity;
    QString m_storeName = QStringLiteral("Minha loja");
    QString m_appVersion = QStringLiteral("indisponivel");
    QString m_filter = QStringLiteral("in_progress");
    support::SupportTicketRepository::Listener m_subscription;
    bool m_streamDelivered = false;
    bool m_streamFailed = false;
    QList<SupportTicket> m_delivered;
    int m_subscriptionCount = 0;

    QStackedWidget* m_body = nullptr;
    QWidget* m_skeleton = nullptr;
    QWidget* m_bootstrapError = nullptr;
    QWidget* m_streamError = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_accountEmail = nullptr;
    QPushButton* m_inProgressChip = nullptr;
    QPushButton* m_closedChip = nullptr;
    QStackedWidget* m_listArea = nullptr;
    QListView* m_list = nullptr;
    QWidget* m_emptyInProgress = nullptr;
    QWidget* m_emptyClosed = nullptr;
    SupportTicketListModel* m_model = nullptr;
    QPushButton* m_fab = nullptr;
};

} // namespace mesavo::ui
