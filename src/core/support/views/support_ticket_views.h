#pragma once

// The rules the support screens share, without widgets: orders and filters of the ticket lists, badges,
// labels of both category vocabularies, the conversation's short forms, the closed panel's texts and the
// support mail and diagnosis.

#include "models/local_date_time.h"
#include "models/support_ticket.h"

#include <QList>
#include <QPair>
#include <QString>
#include <exception>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::support {

// What a failed support call shows: the repository's and the session's own message, a cloud failure by its
// kind, other errors their text.
QString supportFailureText(const AppLocalizations& l10n, const std::exception& error);
QString supportFailureText(const AppLocalizations& l10n, const std::exception_ptr& error);

// "urgente" 0, "alta" 1, "normal" 2, "baixa" 3, anything else 2.
int supportPriorityRank(const QString& priority);

// The closed tickets (closed true) or those in progress, in the list's attention order; the input is left alone.
QList<SupportTicket> filterAndSortSupportTickets(const QList<SupportTicket>& tickets, bool closed);

// The desktop list: finished or not, and the id, subject and store name holding the trimmed search text,
// case-insensitively. The order given is kept.
bool desktopSupportTicketPasses(const SupportTicket& ticket, bool showFinished, const QString& search);
QList<SupportTicket> filterDesktopSupportTickets(const QList<SupportTicket>& tickets, bool showFinished,
                                                 const QString& search);

// Which of the context badges a card of the compact list carries; a new reply hides the waiting one.
struct SupportTicketBadges {
    bool newReply = false;
    bool waitingOwner = false;
    bool reopenPending = false;
    bool operator==(const SupportTicketBadges&) const = default;
};
SupportTicketBadges supportTicketBadges(const SupportTicket& ticket);

// Colours as "#RRGGBB".
QString supportStatusColor(const QString& status);
QString supportPriorityColor(const QString& priority);
QString supportStatusLabel(const AppLocalizations& l10n, const QString& status);
// "urgente" and any unknown value read "Normal".
QString supportPriorityLabel(const AppLocalizations& l10n, const QString& priority);

// The compact list's labels of a stored category.
QString supportListCategoryLabel(const AppLocalizations& l10n, const QString& category);
using SupportOption = QPair<QString, QString>; // value, label
// A stored category of either vocabulary (the sheet's or the desktop composer's) as the conversation shows it;
// a value of neither is shown as stored.
QString supportCategoryLabel(const AppLocalizations& l10n, const QString& category);
// The new-ticket sheet's choices, in their order.
QList<SupportOption> newTicketCategoryOptions(const AppLocalizations& l10n);
QList<SupportOption> newTicketPriorityOptions(const AppLocalizations& l10n);
// The desktop composer's fixed choices.
QList<SupportOption> desktopComposerCategories(const AppLocalizations& l10n);
QList<SupportOption> desktopComposerPriorities(const AppLocalizations& l10n);

// A label longer than 28 whose first "@" stands past index 10: its first 10, "..." and the rest from the "@".
QString supportShortEmail(const QString& label);
// "dd/MM HH:mm".
QString supportTimeText(const LocalDateTime& time);
// The desktop card's third line: the status word, then " · " and the update (else creation) time.
QString desktopSupportTicketStatusLine(const AppLocalizations& l10n, const SupportTicket& ticket);

// The rating form's hint for 1 to 5 stars; empty for 0.
QString supportRatingQuestion(const AppLocalizations& l10n, int rating);
// The summary, else the reason, trimmed; the legacy text when that is blank or a blank summary is there.
QString supportResolutionText(const AppLocalizations& l10n, const SupportTicket& ticket);

// The version the settings' mail and diagnosis carry before the version is known.
inline constexpr const char* kUnknownSupportVersion = "indisponivel";
// "mailto:" with the percent-encoded subject and body of the settings' support mail.
QString supportSettingsMailLink(const QString& supportEmail, const QString& version);
QString desktopSupportDiagnosis(const QString& version);
// The desktop page's contact link.
QString desktopSupportContactLink(const QString& supportEmail);
// The composer's version: the version, "+", the build and " Linux".
QString desktopComposerAppVersion(const QString& version, const QString& buildNumber);

} // namespace mesavo::support
