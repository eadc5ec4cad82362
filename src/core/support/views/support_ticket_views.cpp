/*
 * Supplies the text, colours, ordering and links that support ticket screens display, computed
 * from a ticket or a stored string without touching any widget. Ticket lists are first split by
 * closed state, then either sorted or searched. Stored category, priority and status values are
 * fixed lower-case Portuguese keys compared exactly, and their visible labels come from the
 * localizations. Values outside the known keys fall back to a default or, in one lookup, to the
 * value itself. The functions share no mutable state.
 */
#include "support/views/support_ticket_views.h"

#include "cloud/cloud_errors.h"
#include "l10n/app_localizations.h"
#include "state/state_argument_error.h"
#include "state/state_error.h"
#include "support/tickets/support_session.h"

#include <QUrl>
#include <algorithm>

namespace mesavo::support {

namespace {

// Returns the first time that is present, in argument order, as epoch milliseconds. With none it
// returns 0, which puts undated tickets behind those dated after 1970 in the descending sorts
// below.
qint64 supportViewsMillis(const std::optional<LocalDateTime>& first, const std::optional<LocalDateTime>& second = std::nullopt,
                          const std::optional<LocalDateTime>& third = std::nullopt)
{
    if (first)
        return first->toEpochMilliseconds();
    if (second)
        return second->toEpochMilliseconds();
    if (third)
        return third->toEpochMilliseconds();
    return 0;
}

QString supportViewsTwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// Picks the message by dynamic type, and the first match wins. Cloud errors get localized text,
// the application's own errors show their message as it stands, and anything else shows what().
QString supportFailureText(const AppLocalizations& l10n, const std::exception& error)
{
    if (dynamic_cast<const cloud::CloudError*>(&error))
        return cloud::cloudFailureText(l10n, error);
    if (const auto* state = dynamic_cast<const StateError*>(&error))
        return state->message();
    if (const auto* argument = dynamic_cast<const StateArgumentError*>(&error))
        return argument->message();
    if (const auto* auth = dynamic_cast<const SupportAuthException*>(&error))
        return auth->message();
    return QString::fromUtf8(error.what());
}

// An exception_ptr can only be inspected by rethrowing it. Catching by reference keeps the dynamic
// type that the other overload tests. The pointer must not be null, because rethrowing a null one
// is undefined behaviour.
QString supportFailureText(const AppLocalizations& l10n, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return supportFailureText(l10n, e);
    } catch (...) {
        return l10n.unknownError();
    }
}

// Lower ranks sort first. "normal" and unknown values share rank 2, between "alta" and "baixa".
int supportPriorityRank(const QString& priority)
{
    if (priority == QLatin1String("urgente"))
        return 0;
    if (priority == QLatin1String("alta"))
        return 1;
    if (priority == QLatin1String("baixa"))
        return 3;
    return 2;
}

QList<SupportTicket> filterAndSortSupportTickets(const QList<SupportTicket>& tickets, bool closed)
{
    QList<SupportTicket> kept;
    for (const auto& ticket : tickets) {
        if (ticket.isClosed() == closed)
            kept.append(ticket);
    }
    if (closed) {
        // Closed tickets are ordered newest first by closing time, falling back to the update time
        // and then the creation time. Priority plays no part here.
        std::stable_sort(kept.begin(), kept.end(), [](const SupportTicket& a, const SupportTicket& b) {
            return supportViewsMillis(a.closedAt, a.updatedAt, a.createdAt) > supportViewsMillis(b.closedAt, b.updatedAt, b.createdAt);
        });
        return kept;
    }
    // Three keys in order: unread support reply, priority rank, latest activity. A "baixa" ticket
    // with a new reply therefore precedes an "urgente" one without. Each key must compare
    // strictly, returning false for equal tickets, or the sort's behaviour is undefined. Full ties
    // keep their input order.
    std::stable_sort(kept.begin(), kept.end(), [](const SupportTicket& a, const SupportTicket& b) {
        if (a.hasNewSupportReply() != b.hasNewSupportReply())
            return a.hasNewSupportReply();
        const int rankA = supportPriorityRank(a.priority);
        const int rankB = supportPriorityRank(b.priority);
        if (rankA != rankB)
            return rankA < rankB;
        return supportViewsMillis(a.updatedAt, a.createdAt) > supportViewsMillis(b.updatedAt, b.createdAt);
    });
    return kept;
}

bool desktopSupportTicketPasses(const SupportTicket& ticket, bool showFinished, const QString& search)
{
    if (ticket.isClosed() != showFinished)
        return false;
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    // The fields are joined by spaces and searched as one string, so a search can span two of
    // them: "a1 back" finds id "A1" with subject "Backup". The words must appear together in that
    // order, as they are not matched separately.
    const QString haystack = (ticket.id + QLatin1Char(' ') + ticket.subject + QLatin1Char(' ') + ticket.storeName).toLower();
    return haystack.contains(needle);
}

// Keeps the input order. Unlike filterAndSortSupportTickets, it does no sorting.
QList<SupportTicket> filterDesktopSupportTickets(const QList<SupportTicket>& tickets, bool showFinished, const QString& search)
{
    QList<SupportTicket> kept;
    for (const auto& ticket : tickets) {
        if (desktopSupportTicketPasses(ticket, showFinished, search))
            kept.append(ticket);
    }
    return kept;
}

SupportTicketBadges supportTicketBadges(const SupportTicket& ticket)
{
    SupportTicketBadges badges;
    badges.newReply = ticket.hasNewSupportReply();
    // A new reply suppresses the waiting badge, so those two never show together. The reopen badge
    // is independent of both.
    badges.waitingOwner = !badges.newReply && ticket.isWaitingForOwner();
    badges.reopenPending = ticket.hasPendingReopenRequest();
    return badges;
}

QString supportStatusColor(const QString& status)
{
    return status == QLatin1String("fechado") ? QStringLiteral("#607D8B") : QStringLiteral("#B94C2D");
}

QString supportPriorityColor(const QString& priority)
{
    if (priority == QLatin1String("alta"))
        return QStringLiteral("#E65100");
    if (priority == QLatin1String("baixa"))
        return QStringLiteral("#607D8B");
    return QStringLiteral("#1565C0");
}

QString supportStatusLabel(const AppLocalizations& l10n, const QString& status)
{
    return status == QLatin1String("fechado") ? l10n.supportFinished() : l10n.supportInProgress();
}

QString supportPriorityLabel(const AppLocalizations& l10n, const QString& priority)
{
    if (priority == QLatin1String("alta"))
        return l10n.supportPriorityHigh();
    if (priority == QLatin1String("baixa"))
        return l10n.supportPriorityLow();
    return l10n.supportPriorityNormal();
}

QString supportListCategoryLabel(const AppLocalizations& l10n, const QString& category)
{
    if (category == QLatin1String("impressora"))
        return l10n.supportCategoryPrinter();
    if (category == QLatin1String("backup"))
        return l10n.supportCategoryBackup();
    if (category == QLatin1String("caixa"))
        return l10n.supportCategoryCash();
    if (category == QLatin1String("pedidos"))
        return l10n.orders();
    if (category == QLatin1String("garcom"))
        return l10n.uiGarcom();
    if (category == QLatin1String("estoque"))
        return l10n.stockSectionTitle();
    if (category == QLatin1String("relatorios"))
        return l10n.reports();
    // "geral" has no branch of its own and arrives here along with every value not listed above.
    return l10n.supportCategoryGeneral();
}

QString supportCategoryLabel(const AppLocalizations& l10n, const QString& category)
{
    // The two lists have no value in common, so their order does not affect the result. An unknown
    // category is returned unchanged, whereas supportListCategoryLabel shows the general label.
    for (const auto& options : {desktopComposerCategories(l10n), newTicketCategoryOptions(l10n)})
        for (const auto& [value, label] : options)
            if (value == category)
                return label;
    return category;
}

QList<SupportOption> newTicketCategoryOptions(const AppLocalizations& l10n)
{
    // The first string of each pair is the key that supportListCategoryLabel and
    // supportCategoryLabel compare against, so changing one here means changing it there too. Only
    // the second string is translated.
    return {
        {QStringLiteral("geral"), l10n.supportCategoryGeneral()},
        {QStringLiteral("impressora"), l10n.supportCategoryPrinter()},
        {QStringLiteral("backup"), l10n.supportCategoryBackup()},
        {QStringLiteral("caixa"), l10n.supportCategoryCash()},
        {QStringLiteral("pedidos"), l10n.orders()},
        {QStringLiteral("garcom"), l10n.supportCategoryWaiter()},
        {QStringLiteral("estoque"), l10n.supportCategoryStock()},
        {QStringLiteral("relatorios"), l10n.supportCategoryReports()},
    };
}

QList<SupportOption> newTicketPriorityOptions(const AppLocalizations& l10n)
{
    return {
        {QStringLiteral("baixa"), l10n.supportPriorityLow()},
        {QStringLiteral("normal"), l10n.supportPriorityNormal()},
        {QStringLiteral("alta"), l10n.supportPriorityHigh()},
    };
}

QList<SupportOption> desktopComposerCategories(const AppLocalizations& l10n)
{
    return {
        {QStringLiteral("duvida"), l10n.supportComposerCategoryQuestion()},
        {QStringLiteral("pagamento"), l10n.supportComposerCategoryPayment()},
        {QStringLiteral("tecnico"), l10n.supportComposerCategoryTechnical()},
        {QStringLiteral("sugestao"), l10n.supportComposerCategorySuggestion()},
        {QStringLiteral("outro"), l10n.supportComposerCategoryOther()},
    };
}

QList<SupportOption> desktopComposerPriorities(const AppLocalizations& l10n)
{
    return newTicketPriorityOptions(l10n);
}

QString supportShortEmail(const QString& label)
{
    if (label.size() <= 28)
        return label;
    const qsizetype at = label.indexOf(QLatin1Char('@'));
    // A 35-character label with "@" at index 16 keeps its first 10 characters, adds "..." and then
    // the 19 from "@" on, giving 32. The domain is never cut, so the result can still exceed 28.
    // Without "@", indexOf gives -1 and the label stays whole.
    if (at > 10)
        return label.left(10) + QStringLiteral("...") + label.mid(at);
    return label;
}

// Day before month and no year: 5 March at 9:07 becomes "05/03 09:07".
QString supportTimeText(const LocalDateTime& time)
{
    return supportViewsTwoDigits(time.day()) + QLatin1Char('/') + supportViewsTwoDigits(time.month()) + QLatin1Char(' ')
        + supportViewsTwoDigits(time.hour()) + QLatin1Char(':') + supportViewsTwoDigits(time.minute());
}

QString desktopSupportTicketStatusLine(const AppLocalizations& l10n, const SupportTicket& ticket)
{
    QString line = ticket.isClosed() ? l10n.supportTicketFinished() : l10n.supportInProgress();
    const auto& time = ticket.updatedAt ? ticket.updatedAt : ticket.createdAt;
    // With neither an update nor a creation time, the line is the status text alone.
    if (time)
        line += QStringLiteral(" · ") + supportTimeText(*time);
    return line;
}

QString supportRatingQuestion(const AppLocalizations& l10n, int rating)
{
    // Zero or less yields an empty question. 1 and 2 ask the low one, 3 the medium one, and 4
    // upwards the high one.
    if (rating <= 0)
        return {};
    if (rating <= 2)
        return l10n.supportRatingLowQuestion();
    if (rating == 3)
        return l10n.supportRatingMediumQuestion();
    return l10n.supportRatingHighQuestion();
}

QString supportResolutionText(const AppLocalizations& l10n, const SupportTicket& ticket)
{
    const QString chosen = (ticket.resolutionSummary ? *ticket.resolutionSummary : ticket.closedReason.value_or(QString())).trimmed();
    // Trimming comes first, so text made only of spaces also gets the legacy wording.
    return chosen.isEmpty() ? l10n.supportLegacyResolution() : chosen;
}

QString supportSettingsMailLink(const QString& supportEmail, const QString& version)
{
    const QString subject = QStringLiteral("Suporte Mesavo - v") + version;
    const QStringList lines{
        QStringLiteral("Olá equipe Mesavo,"),
        QString(),
        QStringLiteral("Descreva aqui o problema ou dúvida:"),
        QString(),
        QStringLiteral("- - - - - - - - -"),
        QStringLiteral("Dados técnicos (não editar):"),
        QStringLiteral("App: Mesavo"),
        QStringLiteral("Versão: ") + version,
    };
    // Subject and body are percent-encoded because a raw "&", space or line break would break up
    // the link. Accents are encoded as UTF-8 and each newline as %0A. The address is inserted as
    // given, so it must already be valid in a mailto link.
    return QStringLiteral("mailto:") + supportEmail + QStringLiteral("?subject=")
        + QString::fromLatin1(QUrl::toPercentEncoding(subject)) + QStringLiteral("&body=")
        + QString::fromLatin1(QUrl::toPercentEncoding(lines.join(QLatin1Char('\n'))));
}

QString desktopSupportDiagnosis(const QString& version)
{
    return QStringList{QStringLiteral("Mesavo Desktop"), QStringLiteral("Versao: ") + version, QStringLiteral("Sistema: Linux")}
        .join(QLatin1Char('\n'));
}

QString desktopSupportContactLink(const QString& supportEmail)
{
    return QStringLiteral("mailto:") + supportEmail + QStringLiteral("?subject=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Suporte Mesavo Desktop")));
}

QString desktopComposerAppVersion(const QString& version, const QString& buildNumber)
{
    // Version "1.4.2" with build "45" gives "1.4.2+45 Linux".
    return version + QLatin1Char('+') + buildNumber + QStringLiteral(" Linux");
}

} // namespace mesavo::support
