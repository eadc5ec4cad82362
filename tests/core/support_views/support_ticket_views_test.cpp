/*
 * Checks how support tickets are sorted, filtered and turned into badges, labels, status lines,
 * rating questions and mail links. Small builders at the top make tickets with the few fields a
 * case needs, and the tests run them through tables of input and expected result. Lists are
 * compared by ticket id, so one comparison covers both selection and order. Tests of translated
 * text share a fixture that holds Brazilian Portuguese strings, while the others depend on their
 * arguments alone.
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "support/views/support_ticket_views.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace mesavo::support {
namespace {

// Gives a time in March 2026, at noon unless told otherwise, so cases can differ by day alone and
// a larger day is the newer one.
std::optional<LocalDateTime> viewsAt(int day, int hour = 12, int minute = 0, int month = 3)
{
    return LocalDateTime::fromParts(2026, month, day, hour, minute);
}

// The update time comes before the creation time, so a ticket with creation alone must pass
// std::nullopt in third place. The status keeps its SupportTicket default, which the cases below
// count as in progress.
SupportTicket viewsTicket(const QString& id, const QString& priority = QStringLiteral("normal"),
                          std::optional<LocalDateTime> updated = std::nullopt, std::optional<LocalDateTime> created = std::nullopt)
{
    SupportTicket ticket;
    ticket.id = id;
    ticket.priority = priority;
    ticket.updatedAt = updated;
    ticket.createdAt = created;
    return ticket;
}

// Sets both halves of a new reply: unread by the owner and last written by support. ContextBadges
// shows that either half alone earns no badge, so the reply cases need both.
SupportTicket viewsWithReply(SupportTicket ticket)
{
    ticket.unreadByOwner = true;
    ticket.lastMessageSenderType = QStringLiteral("support");
    return ticket;
}

SupportTicket viewsClosed(SupportTicket ticket, std::optional<LocalDateTime> closedAt)
{
    ticket.status = QStringLiteral("fechado");
    ticket.closedAt = closedAt;
    return ticket;
}

QStringList viewsIds(const QList<SupportTicket>& tickets)
{
    QStringList ids;
    for (const auto& ticket : tickets)
        ids.append(ticket.id);
    return ids;
}

class SupportTicketViewsTest : public ::testing::Test {
protected:
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
};

TEST(SupportTicketOrder, PriorityRanks)
{
    const struct {
        const char* priority;
        int rank;
    } cases[] = {{"urgente", 0}, {"alta", 1}, {"normal", 2}, {"baixa", 3}, {"qualquer", 2}, {"", 2}, {"Alta", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(supportPriorityRank(QString::fromLatin1(c.priority)), c.rank) << c.priority;
}

TEST(SupportTicketOrder, InProgressAndClosedOrders)
{
    // In progress, a new reply is weighed first, then priority, then the newest time. So
    // "low-reply" from day 1 passes an urgent ticket from day 9, and "other", whose unknown
    // priority ranks as normal, falls behind "normal" because day 1 is older than day 5. Creation
    // counts just where the update is missing: "created" with day 8 passes "updated", whose day 5
    // holds despite its creation on day 20.
    const struct {
        const char* name;
        QList<SupportTicket> input;
        // Chooses the side to keep and with it the sort rule, since closed tickets ignore replies
        // and priority. "last-week" is urgent, has a new reply and was updated on day 20, yet its
        // closing on day 2 puts it behind "yesterday", closed on day 8.
        bool closed;
        // Where a closed ticket has no closing time, the update stands in, then the creation: days
        // 6, 5 and 4 give "updated", "closed-at", "created", and the ticket without times goes
        // last.
        QStringList expected;
    } cases[] = {
        {"a new reply beats a higher priority",
         {viewsTicket("urgent", "urgente", viewsAt(9)), viewsWithReply(viewsTicket("low-reply", "baixa", viewsAt(1)))},
         false,
         {"low-reply", "urgent"}},
        {"priorities without replies",
         {viewsTicket("low", "baixa", viewsAt(9)), viewsTicket("other", "estranha", viewsAt(1)), viewsTicket("high", "alta", viewsAt(2)),
          viewsTicket("urgent", "urgente", viewsAt(3)), viewsTicket("normal", "normal", viewsAt(5))},
         false,
         {"urgent", "high", "normal", "other", "low"}},
        {"same priority: newest update, creation standing in, none last",
         {viewsTicket("none"), viewsTicket("created", "normal", std::nullopt, viewsAt(8)), viewsTicket("updated", "normal", viewsAt(5), viewsAt(20))},
         false,
         {"created", "updated", "none"}},
        {"closed ones are left out",
         {viewsClosed(viewsTicket("closed"), viewsAt(9)), viewsTicket("open")},
         false,
         {"open"}},
        {"closed: by closing time only",
         {viewsClosed(viewsWithReply(viewsTicket("last-week", "urgente", viewsAt(20))), viewsAt(2)),
          viewsClosed(viewsTicket("yesterday", "baixa"), viewsAt(8)), viewsTicket("open", "urgente", viewsAt(25))},
         true,
         {"yesterday", "last-week"}},
        {"closed: update time, then creation time, then last",
         {viewsClosed(viewsTicket("nothing"), std::nullopt), viewsClosed(viewsTicket("created", "normal", std::nullopt, viewsAt(4)), std::nullopt),
          viewsClosed(viewsTicket("updated", "normal", viewsAt(6)), std::nullopt), viewsClosed(viewsTicket("closed-at"), viewsAt(5))},
         true,
         {"updated", "closed-at", "created", "nothing"}},
    };
    for (const auto& c : cases) {
        // The ids are noted before the call to show that the caller's list keeps its own order, as
        // sorting must work on a copy.
        const auto before = viewsIds(c.input);
        EXPECT_EQ(viewsIds(filterAndSortSupportTickets(c.input, c.closed)), c.expected) << c.name;
        EXPECT_EQ(viewsIds(c.input), before) << c.name;
    }
}

TEST(SupportTicketOrder, DesktopFilter)
{
    SupportTicket printer = viewsTicket("AbC123");
    printer.subject = QStringLiteral("Impressora não conecta");
    printer.storeName = QStringLiteral("Pizzaria Bella");
    SupportTicket finished = viewsClosed(viewsTicket("zz9"), viewsAt(1));
    finished.subject = QStringLiteral("Backup");
    finished.storeName = QStringLiteral("Bella");
    const struct {
        // The search text is trimmed and case does not matter; an empty one lets the chosen side
        // through. "123 impressora" runs from the end of the id into the subject, so a match need
        // not lie within one field. A leading "#" is not stripped and finds nothing, and "backup"
        // finds nothing in progress because its ticket is finished.
        const char* search;
        bool finished;
        QStringList expected;
    } cases[] = {
        {"", false, {"AbC123"}},
        {"", true, {"zz9"}},
        {"  IMPRESSORA ", false, {"AbC123"}},
        {"abc123", false, {"AbC123"}},
        {"#abc123", false, {}},
        {"bella", false, {"AbC123"}},
        {"bella", true, {"zz9"}},
        {"123 impressora", false, {"AbC123"}},
        {"não", false, {"AbC123"}},
        {"backup", false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewsIds(filterDesktopSupportTickets({printer, finished}, c.finished, QString::fromUtf8(c.search))), c.expected)
            << c.search << c.finished;
}

TEST(SupportTicketBadgesTest, ContextBadges)
{
    SupportTicket answered = viewsTicket("a");
    answered.status = QStringLiteral("respondido");
    SupportTicket waiting = viewsTicket("w");
    waiting.status = QStringLiteral("aguardando_usuario");
    SupportTicket reopen = viewsClosed(viewsTicket("r"), viewsAt(1));
    reopen.latestReopenRequestStatus = QStringLiteral("pending");
    SupportTicket rejected = reopen;
    rejected.latestReopenRequestStatus = QStringLiteral("rejected");
    // This ticket and the next each carry one half of a new reply: support wrote last, or
    // something is unread but the user wrote last. Neither earns a badge.
    SupportTicket readReply = viewsTicket("u");
    readReply.lastMessageSenderType = QStringLiteral("support");
    SupportTicket ownUnread = viewsTicket("o");
    ownUnread.unreadByOwner = true;
    ownUnread.lastMessageSenderType = QStringLiteral("user");
    const struct {
        SupportTicket ticket;
        // In order: a new support reply, a ticket that awaits the user, a pending reopen request.
        // The first hides the second: "respondido" alone sets the second flag, but with an unread
        // support reply on top just the first is set.
        SupportTicketBadges badges;
    } cases[] = {
        {viewsTicket("plain"), {false, false, false}},
        {answered, {false, true, false}},
        {waiting, {false, true, false}},
        {viewsWithReply(answered), {true, false, false}},
        {reopen, {false, false, true}},
        {rejected, {false, false, false}},
        {readReply, {false, false, false}},
        {ownUnread, {false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(supportTicketBadges(c.ticket), c.badges) << c.ticket.id.toStdString();
}

TEST_F(SupportTicketViewsTest, StatusAndPriorityLooks)
{
    EXPECT_EQ(supportStatusLabel(*l10n, QStringLiteral("fechado")), QStringLiteral("Finalizados"));
    EXPECT_EQ(supportStatusColor(QStringLiteral("fechado")), QStringLiteral("#607D8B"));
    for (const char* status : {"aberto", "respondido", "aguardando_usuario", "x"}) {
        EXPECT_EQ(supportStatusLabel(*l10n, QString::fromLatin1(status)), QStringLiteral("Em andamento")) << status;
        EXPECT_EQ(supportStatusColor(QString::fromLatin1(status)), QStringLiteral("#B94C2D")) << status;
    }
    // "alta" and "baixa" have their own label and colour, and the rest falls back to normal. That
    // takes in "urgente", which supportPriorityRank sorts first but which shows as Normal here.
    const struct {
        const char* priority;
        const char* label;
        const char* color;
    } cases[] = {{"alta", "Alta", "#E65100"}, {"baixa", "Baixa", "#607D8B"}, {"normal", "Normal", "#1565C0"},
                 {"urgente", "Normal", "#1565C0"}, {"", "Normal", "#1565C0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(supportPriorityLabel(*l10n, QString::fromLatin1(c.priority)), QString::fromLatin1(c.label)) << c.priority;
        EXPECT_EQ(supportPriorityColor(QString::fromLatin1(c.priority)), QString::fromLatin1(c.color)) << c.priority;
    }
}

TEST_F(SupportTicketViewsTest, CategoryVocabularies)
{
    const struct {
        const char* value;
        const char* listLabel;
    } list[] = {{"impressora", "Impressora"}, {"backup", "Backup"}, {"caixa", "Caixa"},     {"pedidos", "Pedidos"},
                {"garcom", "Garçom"},        {"estoque", "Estoque"}, {"relatorios", "Relatórios"}, {"geral", "Geral"},
                {"duvida", "Geral"},         {"", "Geral"}};
    for (const auto& c : list)
        EXPECT_EQ(supportListCategoryLabel(*l10n, QString::fromLatin1(c.value)), QString::fromUtf8(c.listLabel)) << c.value;

    QStringList values;
    for (const auto& option : newTicketCategoryOptions(*l10n))
        values.append(option.first);
    // The order is part of the check, because the lines below pick options by position: 4 is
    // "pedidos" and 5 is "garcom".
    EXPECT_EQ(values, (QStringList{"geral", "impressora", "backup", "caixa", "pedidos", "garcom", "estoque", "relatorios"}));
    // The sheet's own labels for these three differ from the list's.
    EXPECT_EQ(newTicketCategoryOptions(*l10n).at(5).second, l10n->supportCategoryWaiter());
    EXPECT_EQ(newTicketCategoryOptions(*l10n).at(4).second, supportListCategoryLabel(*l10n, QStringLiteral("pedidos")));
    values.clear();
    for (const auto& option : newTicketPriorityOptions(*l10n))
        values.append(option.first);
    EXPECT_EQ(values, (QStringList{"baixa", "normal", "alta"}));
    values.clear();
    for (const auto& option : desktopComposerCategories(*l10n))
        values.append(option.first);
    EXPECT_EQ(values, (QStringList{"duvida", "pagamento", "tecnico", "sugestao", "outro"}));

    // The conversation names a stored category of either vocabulary; another value is shown as stored.
    const auto en = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en")));
    const struct {
        // Held by reference so that a row can choose its language; the objects behind l10n and en
        // must outlive the table.
        const AppLocalizations& l10n;
        const char* value;
        const char* label;
    } shown[] = {{*l10n, "duvida", "Dúvida"},     {*l10n, "tecnico", "Problema técnico"}, {*l10n, "impressora", "Impressora"},
                 {*l10n, "geral", "Geral"},       {*en, "impressora", "Printer"},          {*en, "sugestao", "Suggestion"},
                 {*l10n, "fiscal", "fiscal"}};
    for (const auto& c : shown)
        EXPECT_EQ(supportCategoryLabel(c.l10n, QString::fromLatin1(c.value)), QString::fromUtf8(c.label)) << c.value;
}

TEST(SupportTicketTexts, ShortEmail)
{
    const QString at12 = QStringLiteral("abcdefghijkl@example.co.uk12"); // 28, "@" at 12
    ASSERT_EQ(at12.size(), 28);
    const QString thirty = QStringLiteral("abcdefghijkl@example.co.uk1234"); // 30, "@" at 12
    const QString thirtyAt5 = QStringLiteral("abcde@ghijklmnopqrstuvwxyz1234");
    const QString thirtyAt10 = QStringLiteral("abcdefghij@lmnopqrstuvwxyz1234");
    // A label is shortened when it is long enough and its "@" comes late enough: 30 characters
    // with "@" at 12 keep the first ten, then three dots, then the rest from "@". At 28
    // characters, or with "@" at 5 or 10, the label stays whole, and so does a long one without
    // "@".
    const struct {
        QString label;
        QString shown;
    } cases[] = {
        {at12, at12},
        {thirty, QStringLiteral("abcdefghij...@example.co.uk1234")},
        {thirtyAt5, thirtyAt5},
        {thirtyAt10, thirtyAt10},
        {QStringLiteral("a-very-long-label-without-any-at-sign"), QStringLiteral("a-very-long-label-without-any-at-sign")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(supportShortEmail(c.label), c.shown) << c.label.toStdString();
    // Ten kept characters and three dots fill places 0 to 12, so the part from "@" on starts at 13
    // and must be unchanged.
    EXPECT_EQ(supportShortEmail(thirty).mid(13), thirty.right(18));
}

TEST_F(SupportTicketViewsTest, TimesAndStatusLine)
{
    EXPECT_EQ(supportTimeText(LocalDateTime::fromParts(2026, 3, 5, 9, 7)), QStringLiteral("05/03 09:07"));
    EXPECT_EQ(supportTimeText(LocalDateTime::fromParts(2025, 12, 31, 23, 59)), QStringLiteral("31/12 23:59"));
    EXPECT_EQ(supportTimeText(LocalDateTime::fromParts(2026, 1, 1, 0, 0)), QStringLiteral("01/01 00:00"));

    // After the status name comes the update time, or the creation time where there is no update;
    // with neither, the dot is left out too. An update goes before the closing time: "closed" was
    // closed on day 9 but shows 07/03 08:01.
    const struct {
        SupportTicket ticket;
        const char* line;
    } cases[] = {
        {viewsTicket("none"), "Em andamento"},
        {viewsTicket("created", "normal", std::nullopt, viewsAt(5, 9, 7)), "Em andamento · 05/03 09:07"},
        {viewsTicket("both", "normal", viewsAt(6, 10, 0), viewsAt(5, 9, 7)), "Em andamento · 06/03 10:00"},
        {viewsClosed(viewsTicket("closed", "normal", viewsAt(7, 8, 1)), viewsAt(9)), "Finalizado · 07/03 08:01"},
        {viewsClosed(viewsTicket("closed-bare"), std::nullopt), "Finalizado"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopSupportTicketStatusLine(*l10n, c.ticket), QString::fromUtf8(c.line)) << c.ticket.id.toStdString();
}

TEST_F(SupportTicketViewsTest, RatingQuestions)
{
    const struct {
        int rating;
        QString question;
    } cases[] = {{0, QString()},
                 {1, l10n->supportRatingLowQuestion()},
                 {2, l10n->supportRatingLowQuestion()},
                 {3, l10n->supportRatingMediumQuestion()},
                 {4, l10n->supportRatingHighQuestion()},
                 {5, l10n->supportRatingHighQuestion()}};
    EXPECT_EQ(l10n->supportRatingLowQuestion(), QStringLiteral("O que não conseguimos resolver?"));
    // Were these two texts equal, the table could not tell rating 3 from 4, and a shifted limit
    // would pass unseen.
    EXPECT_NE(l10n->supportRatingMediumQuestion(), l10n->supportRatingHighQuestion());
    for (const auto& c : cases)
        EXPECT_EQ(supportRatingQuestion(*l10n, c.rating), c.question) << c.rating;
}

TEST_F(SupportTicketViewsTest, ResolutionTexts)
{
    const QString legacy = l10n->supportLegacyResolution();
    // The summary wins and is shown trimmed; the closing reason is used when there is no summary
    // value. A blank summary still counts as present, so "   " beside "duplicado" gives the legacy
    // text and not the reason.
    const struct {
        std::optional<QString> summary;
        std::optional<QString> reason;
        QString shown;
    } cases[] = {
        {QStringLiteral("  Trocamos o cabo. "), QStringLiteral("duplicado"), QStringLiteral("Trocamos o cabo.")},
        {std::nullopt, QStringLiteral(" duplicado "), QStringLiteral("duplicado")},
        {QStringLiteral("   "), QStringLiteral("duplicado"), legacy},
        {std::nullopt, QStringLiteral("  "), legacy},
        {std::nullopt, std::nullopt, legacy},
    };
    for (const auto& c : cases) {
        SupportTicket ticket = viewsClosed(viewsTicket("t"), std::nullopt);
        ticket.resolutionSummary = c.summary;
        ticket.closedReason = c.reason;
        EXPECT_EQ(supportResolutionText(*l10n, ticket), c.shown) << c.summary.value_or("-").toStdString();
    }
}

TEST(SupportTicketTexts, MailLinksAndDiagnosis)
{
    // Subject and body are percent-encoded, so the "+" of the version becomes %2B, blanks %20 and
    // line breaks %0A. An unknown version puts the constant's text in the same places, after the
    // "v" of the subject too.
    const struct {
        const char* version;
        const char* link;
    } cases[] = {
        {"1.6.8+42",
         "mailto:ajuda@mesavo.app?subject=Suporte%20Mesavo%20-%20v1.6.8%2B42&body=Ol%C3%A1%20equipe%20Mesavo%2C%0A%0ADescreva%20aqui%20o%20"
         "problema%20ou%20d%C3%BAvida%3A%0A%0A-%20-%20-%20-%20-%20-%20-%20-%20-%0ADados%20t%C3%A9cnicos%20%28n%C3%A3o%20editar%29%3A%0A"
         "App%3A%20Mesavo%0AVers%C3%A3o%3A%201.6.8%2B42"},
        {kUnknownSupportVersion,
         "mailto:ajuda@mesavo.app?subject=Suporte%20Mesavo%20-%20vindisponivel&body=Ol%C3%A1%20equipe%20Mesavo%2C%0A%0ADescreva%20aqui%20o%20"
         "problema%20ou%20d%C3%BAvida%3A%0A%0A-%20-%20-%20-%20-%20-%20-%20-%20-%0ADados%20t%C3%A9cnicos%20%28n%C3%A3o%20editar%29%3A%0A"
         "App%3A%20Mesavo%0AVers%C3%A3o%3A%20indisponivel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(supportSettingsMailLink(QStringLiteral("ajuda@mesavo.app"), QString::fromLatin1(c.version)), QString::fromLatin1(c.link));
    // The body decodes back to its lines.
    const QString link = supportSettingsMailLink(QStringLiteral("a@b.c"), QStringLiteral("2.0+1"));
    // The cut comes before the decoding; the other way round, a separator decoded from the text
    // itself could be taken for a real one.
    const QString body = QUrl::fromPercentEncoding(link.section(QStringLiteral("&body="), 1).toLatin1());
    // Seven line breaks make eight lines: greeting, blank, request, blank, dashes, technical
    // heading, app and version.
    EXPECT_EQ(body.split(QLatin1Char('\n')).size(), 8);
    EXPECT_TRUE(body.endsWith(QStringLiteral("Versão: 2.0+1")));

    EXPECT_EQ(desktopSupportDiagnosis(QStringLiteral("1.6.8+42")), QStringLiteral("Mesavo Desktop\nVersao: 1.6.8+42\nSistema: Linux"));
    EXPECT_EQ(desktopSupportDiagnosis(QString::fromLatin1(kUnknownSupportVersion)),
              QStringLiteral("Mesavo Desktop\nVersao: indisponivel\nSistema: Linux"));
    EXPECT_EQ(desktopSupportContactLink(QStringLiteral("ajuda@mesavo.app")),
              QStringLiteral("mailto:ajuda@mesavo.app?subject=Suporte%20Mesavo%20Desktop"));
    EXPECT_EQ(desktopComposerAppVersion(QStringLiteral("1.6.8"), QStringLiteral("42")), QStringLiteral("1.6.8+42 Linux"));
}

} // namespace
} // namespace mesavo::support
