#pragma once

// What replaces the reply bar of a finished ticket: when and how it was finished, the rating of this closing
// and the request to reopen it, each once per closing and each following its live document.

#include "models/support_ticket.h"
#include "support/tickets/support_ticket_repository.h"

#include <QCoroTask>
#include <QFrame>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class SupportTicketDetailScreen;

class ClosedTicketPanel : public QFrame {
    Q_OBJECT
public:
    ClosedTicketPanel(SupportTicketDetailScreen& screen, const AppLocalizations& l10n, QWidget* parent);
    ~ClosedTicketPanel() override;

    // Follows the live ticket; a new closing cycle watches its own documents.
    void setTicket(const SupportTicket& ticket);
    // Stops watching (the ticket is no longer closed).
    void stop();

    void setRating(int stars);
    int selectedRating() const { return m_selectedRating; }
    QString comment() const;
    void clearComment();
    bool submittingRating() const { return m_submittingRating; }
    bool requestingReopen() const { return m_requestingReopen; }
    bool busy() const { return m_submittingRating || m_requestingReopen; }
    qint64 watchedCycle() const { return m_cycle; }

    QCoro::Task<> submitRating();
    QCoro::Task<> requestReopen();

    // The page-mode sheet asking for the reason; none when dismissed.
    static QCoro::Task<std::optional<QString>> askReopenReason(QWidget* parent, const AppLocalizations& l10n);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchCycle(qint64 cycle);
    void rebuildEvaluation();
    void rebuildReopen();

    SupportTicketDetailScreen& m_screen;
    const AppLocalizations& m_l10n;
    SupportTicket m_ticket;
    qint64 m_cycle = -1;
    support::SupportTicketRepository::Listener m_evaluationSubscription;
    support::SupportTicketRepository::Listener m_reopenSubscription;
    std::optional<SupportTicketEvaluation> m_evaluation;
    std::optional<SupportTicketReopenRequest> m_reopenRequest;
    int m_selectedRating = 0;
    bool m_submittingRating = false;
    bool m_requestingReopen = false;

    QScrollArea* m_scroll = nullptr;
    QLabel* m_closedAt = nullptr;
    QLabel* m_resolution = nullptr;
    QFrame* m_evaluationCard = nullptr;
    QVBoxLayout* m_evaluationColumn = nullptr;
    QList<QToolButton*> m_stars;
    QPlainTextEdit* m_comment = nullptr;
    QPushButton* m_sendRating = nullptr;
    QWidget* m_ratingForm = nullptr;
    QWidget* m_ratedView = nullptr;
    QList<QLabel*> m_ratedStars;
    QWidget* m_reopenArea = nullptr;
    QPushButton* m_reopenButton = nullptr;
    QWidget* m_pendingNotice = nullptr;
    QWidget* m_rejectedNotice = nullptr;
};

} // namespace mesavo::ui
