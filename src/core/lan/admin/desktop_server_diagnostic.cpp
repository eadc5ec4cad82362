/*
 * Reads the host's Portuguese log lines and start errors and words them for the server page.
 * fromRuntimeLog splits a raw line into time and message; isForPeople and shownMessage then work
 * on that message, whose stamp must already be gone because both match from its first character.
 * shownMessage tries the patterns of loggedEvents, and a failed start found there passes on
 * through desktopServerFailureText. The stored message stays as logged, so it can be shown again
 * in another language.
 */
#include "lan/admin/desktop_server_diagnostic.h"

#include "lan/local_net_types.h"
#include "models/clock.h"
#include "state/payments/order_payment_rules.h"

#include <QRegularExpression>

namespace mesavo::lan {

bool isDesktopServerPortConflict(const std::optional<QString>& error)
{
    if (!error || error->trimmed().isEmpty())
        return false;
    // The phrases below are lower case and are searched for in the lowered text, so a new one must
    // be lower case too. "The bound address is already in use" is found by the second phrase, not
    // the first, because of its "is".
    const QString lower = error->toLower();
    for (const char* phrase : {"address already in use", "address is already in use", "failed to create server socket",
                               "shared flag to bind", "porta 43210 ja esta em uso"})
        if (lower.contains(QLatin1String(phrase)))
            return true;
    return false;
}

QString desktopServerFailureText(const AppLocalizations& l10n, const QString& error)
{
    // "Falha ao abrir a porta 43210: The bound address is already in use" gives "43210" and the
    // system's own words. The dot also matches line breaks, so a system message of several lines
    // is kept whole.
    static const QRegularExpression port(QStringLiteral("^Falha ao abrir a porta (\\d+): (.*)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = port.match(error); match.hasMatch())
        return l10n.serverStartPortFailed(match.captured(1), match.captured(2));
    // Compared as a whole and case-sensitively; a longer text that merely contains these words is
    // returned unchanged.
    if (error == QLatin1String("erro desconhecido"))
        return l10n.unknownError();
    return error;
}

namespace {

using Captures = QStringList;

// The host's role name of a terminal ("Garcom"), as the counter reads it.
QString shownRole(const AppLocalizations& l10n, const QString& role)
{
    // The plain spelling matches in any case, the one with the cedilla only exactly as written.
    // Other roles are shown as they came.
    return role.compare(QLatin1String("Garcom"), Qt::CaseInsensitive) == 0 || role == QStringLiteral("Garçom") ? l10n.uiGarcom()
                                                                                                                : role;
}

QString shownTrustPeriod(const AppLocalizations& l10n, const QString& logged)
{
    // The label without a catalogue is the wording looked for in the log, the one with it is the
    // wording shown. A text that fits no period comes back unchanged.
    for (TrustPeriod period : {TrustPeriod::sixHours, TrustPeriod::twelveHours, TrustPeriod::twentyFourHours, TrustPeriod::always})
        if (logged == label(period))
            return label(period, l10n);
    return logged;
}

// One kind of host log line for people: its wording in the log, and the same event in the catalogue.
struct LoggedEvent {
    // Anchored at both ends by loggedEvents, so it has to describe the whole message, not just its
    // beginning.
    QRegularExpression line;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes in as arguments. Index 0 of the captures is the whole line, the groups start at 1.
    QString (*shown)(const AppLocalizations&, const Captures&);
};

const QList<LoggedEvent>& loggedEvents()
{
    const auto event = [](const char* pattern, QString (*shown)(const AppLocalizations&, const Captures&)) {
        // The patterns hold accents and emoji as UTF-8, hence fromUtf8. Brackets and asterisks
        // that belong to the log text must be escaped in the pattern.
        return LoggedEvent{QRegularExpression(QStringLiteral("^") + QString::fromUtf8(pattern) + QStringLiteral("$")), shown};
    };
    using L = const AppLocalizations&;
    using C = const Captures&;
    // Built on the first call and kept, so the expressions are not set up again for each line. A
    // lazy group (.*?) ends at the first separator that lets the rest match, which leaves later
    // colons to the next group: "Pagamento adicionado no pedido 12 (pix: 10.00)" gives "12", "pix"
    // and "10.00". The wording must follow the host's lines character for character, emoji
    // included; a line that differs is shown untranslated.
    static const QList<LoggedEvent> events = {
        event("=== SERVIDOR RODANDO ===", [](L l, C) { return l.serverEventRunning(); }),
        event("Servidor parado", [](L l, C) { return l.serverEventStopped(); }),
        event("Servidor reiniciado com sucesso", [](L l, C) { return l.serverEventRestarted(); }),
        event("ERRO ao iniciar: (.*)", [](L l, C c) { return l.serverEventStartFailed(desktopServerFailureText(l, c[1])); }),
        event("📢 Solicitação de conexão: (.*)", [](L l, C c) { return l.serverEventConnectionRequest(c[1]); }),
        event("👤 Solicitação de (.*?): (.*) \\(PIN: \\*\\*\\*\\)",
              [](L l, C c) { return l.serverEventRoleRequestWithPin(shownRole(l, c[1]), c[2]); }),
        event("👤 Solicitação de (.*?): (.*) \\(PIN: não informado\\)",
              [](L l, C c) { return l.serverEventRoleRequestNoPin(shownRole(l, c[1]), c[2]); }),
        event("⏳ Aguardando aprovação do host", [](L l, C) { return l.serverEventAwaitingApproval(); }),
        event("✗ PIN incorreto - conexão rejeitada automaticamente", [](L l, C) { return l.serverEventWrongPin(); }),
        event("✅ Dispositivo confiável reconhecido - aprovando automaticamente",
              [](L l, C) { return l.serverEventTrustedRecognised(); }),
        event("⚠️ Dispositivo conhecido mas período expirado - requer nova aprovação",
              [](L l, C) { return l.serverEventTrustExpired(); }),
        event("✓ Garcom (.*) aprovado", [](L l, C c) { return l.serverEventWaiterApproved(c[1]); }),
        event("✗ (.*) rejeitado", [](L l, C c) { return l.serverEventRejected(c[1]); }),
        event("➕ Novo dispositivo confiável: (.*)", [](L l, C c) { return l.serverEventTrustedAdded(c[1]); }),
        event("🔄 Dispositivo renovado: (.*)", [](L l, C c) { return l.serverEventTrustedRenewed(c[1]); }),
        event("Período de confiança alterado para: (.*)",
              [](L l, C c) { return l.serverEventTrustPeriodChanged(shownTrustPeriod(l, c[1])); }),
        event("Dispositivo (.*) removido da lista de confiança", [](L l, C c) { return l.serverEventTrustedRemoved(c[1]); }),
        event("Todos os dispositivos confiáveis foram removidos", [](L l, C) { return l.serverEventTrustedCleared(); }),
        event("✅ Pedido (.*) criado", [](L l, C c) { return l.serverEventOrderCreated(c[1]); }),
        event("✅ Item adicionado ao pedido (.*)", [](L l, C c) { return l.serverEventItemAdded(c[1]); }),
        event("Ajustes atualizados no pedido (.*) \\(desc: (.*), taxa: (.*)%, entrega: (.*)\\)",
              [](L l, C c) { return l.serverEventAdjustmentsUpdated(c[1], c[2], c[3], c[4]); }),
        event("Pagamento adicionado no pedido (.*?) \\((.*?): (.*)\\)", [](L l, C c) {
            return l.serverEventPaymentAdded(c[1], OrderPaymentRules::paymentMethodLabel(c[2], l), c[3]);
        }),
        event("Pagamentos limpos no pedido (.*)", [](L l, C c) { return l.serverEventPaymentsCleared(c[1]); }),
        event("Pagamento indice (\\d+) removido do pedido (.*)", [](L l, C c) { return l.serverEventPaymentRemoved(c[1], c[2]); }),
        event("Cobranca do delivery atualizada no pedido (.*)",
              [](L l, C c) { return l.serverEventDeliverySettlementUpdated(c[1]); }),
        event("Pedido (.*) fechado via garcom", [](L l, C c) { return l.serverEventOrderClosedByWaiter(c[1]); }),
        event("Pedido (.*) impresso \\(solicitado por (.*)\\)", [](L l, C c) { return l.serverEventOrderPrinted(c[1], c[2]); }),
        event("Erro ao imprimir pedido (.*?): (.*)", [](L l, C c) { return l.serverEventOrderPrintFailed(c[1], c[2]); }),
        event("🖨️ Comando de impressão recebido do garçom", [](L l, C) { return l.serverEventPrintAsked(); }),
        event("✅ Impressão confirmada: (.*)", [](L l, C c) { return l.serverEventPrintConfirmed(c[1]); }),
        event("❌ Falha na impressão: (.*)", [](L l, C c) { return l.serverEventPrintFailed(c[1]); }),
        event("✅ Cliente criado: (.*) \\(ID: (.*)\\)", [](L l, C c) { return l.serverEventCustomerCreated(c[1], c[2]); }),
        event("✅ Motoboy criado via garçom: (.*)", [](L l, C c) { return l.serverEventCourierCreated(c[1]); }),
    };
    return events;
}

} // namespace

// The first pattern that matches decides, so a broader one added to the table belongs after the
// narrower ones. Without a match the message is returned as logged.
QString DesktopLogEvent::shownMessage(const AppLocalizations& l10n) const
{
    // The log keeps the host's Portuguese; the page says the same in the language chosen here. Names,
    // labels and the host's refusals inside a line stay as they came.
    for (const LoggedEvent& event : loggedEvents())
        if (const auto match = event.line.match(message); match.hasMatch())
            return event.shown(l10n, match.capturedTexts());
    return message;
}

QString DesktopLogEvent::displayText(const AppLocalizations& l10n) const
{
    // The message goes in last: put in earlier, a "%2" inside it would be taken for a placeholder
    // by the next arg. Hours and minutes are padded to two digits, so 9:05 reads "09:05".
    return QStringLiteral("%1:%2  %3")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(shownMessage(l10n));
}

DesktopLogEvent DesktopLogEvent::fromRuntimeLog(const QString& line, LocalDateTime now)
{
    // The blank after the bracket is part of the stamp, so the text that remains starts with its
    // first word.
    static const QRegularExpression stamped(QStringLiteral("^\\[(\\d{2}):(\\d{2}):(\\d{2})\\] "));
    const auto match = stamped.match(line);
    if (!match.hasMatch())
        return {line, now};
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.captured(3).toInt();
    // Two digits can still be no time of day, such as "[25:10:00]"; such a line is kept whole and
    // gets the given time.
    if (hour > 23 || minute > 59 || second > 59)
        return {line, now};
    const auto day = now.date();
    // The stamp carries no date, so the day comes from now and only the time from the line.
    const LocalDateTime at = LocalDateTime::fromParts(int(day.year()), int(unsigned(day.month())), int(unsigned(day.day())),
                                                      hour, minute, second);
    // Everything after the stamp: "[14:05:09] Servidor parado" loses eleven characters and leaves
    // "Servidor parado".
    return {line.mid(match.capturedLength()), at};
}

DesktopLogEvent DesktopLogEvent::fromRuntimeLog(const QString& line) { return fromRuntimeLog(line, Clock::now()); }

// Tests the logged wording, never the translated one, so the answer does not depend on the chosen
// language. It is separate from loggedEvents: a new kind of line needs a beginning here to count
// as one for people and a pattern there to be translated. "Pagamento" has no blank after it so
// that it covers "Pagamentos limpos" too.
bool DesktopLogEvent::isForPeople() const
{
    // By the beginnings of the lines the host writes for them; everything else is for the log.
    static const QStringList starts = {
        QStringLiteral("=== SERVIDOR RODANDO"), QStringLiteral("Servidor parado"),
        QStringLiteral("Servidor reiniciado"), QStringLiteral("ERRO ao iniciar"),
        QStringLiteral("📢 Solicitação de conexão"), QStringLiteral("👤 Solicitação de "),
        QStringLiteral("⏳ Aguardando aprovação"), QStringLiteral("✓ Garcom "), QStringLiteral("✗ PIN incorreto"),
        QStringLiteral("✅ Dispositivo confiável reconhecido"), QStringLiteral("⚠️ Dispositivo conhecido"),
        QStringLiteral("➕ Novo dispositivo confiável"), QStringLiteral("🔄 Dispositivo renovado"),
        QStringLiteral("Dispositivo "), QStringLiteral("Todos os dispositivos confiáveis"),
        QStringLiteral("Período de confiança"), QStringLiteral("✅ Pedido "), QStringLiteral("Pedido "),
        QStringLiteral("✅ Item adicionado"), QStringLiteral("Pagamento"), QStringLiteral("Ajustes atualizados"),
        QStringLiteral("Cobranca do delivery"), QStringLiteral("✅ Cliente criado"), QStringLiteral("✅ Motoboy criado"),
        QStringLiteral("🖨️ Comando de impressão"), QStringLiteral("✅ Impressão confirmada"),
        QStringLiteral("❌ Falha na impressão"), QStringLiteral("Erro ao imprimir pedido"),
    };
    for (const QString& start : starts)
        if (message.startsWith(start))
            return true;
    // "✗ <name> rejeitado"
    return message.startsWith(QStringLiteral("✗ ")) && message.endsWith(QStringLiteral(" rejeitado"));
}

} // namespace mesavo::lan
