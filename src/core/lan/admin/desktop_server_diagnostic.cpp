#include "lan/admin/desktop_server_diagnostic.h"

#include "models/clock.h"

#include <QRegularExpression>

namespace mesavo::lan {

bool isDesktopServerPortConflict(const std::optional<QString>& error)
{
    if (!error || error->trimmed().isEmpty())
        return false;
    const QString lower = error->toLower();
    for (const char* phrase : {"address already in use", "address is already in use", "failed to create server socket",
                               "shared flag to bind", "porta 43210 ja esta em uso"})
        if (lower.contains(QLatin1String(phrase)))
            return true;
    return false;
}

QString DesktopLogEvent::displayText() const
{
    return QStringLiteral("%1:%2  %3")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(message);
}

DesktopLogEvent DesktopLogEvent::fromRuntimeLog(const QString& line, LocalDateTime now)
{
    static const QRegularExpression stamped(QStringLiteral("^\\[(\\d{2}):(\\d{2}):(\\d{2})\\] "));
    const auto match = stamped.match(line);
    if (!match.hasMatch())
        return {line, now};
    const int hour = match.captured(1).toInt();
    const int minute = match.captured(2).toInt();
    const int second = match.captured(3).toInt();
    if (hour > 23 || minute > 59 || second > 59)
        return {line, now};
    const auto day = now.date();
    const LocalDateTime at = LocalDateTime::fromParts(int(day.year()), int(unsigned(day.month())), int(unsigned(day.day())),
                                                      hour, minute, second);
    return {line.mid(match.capturedLength()), at};
}

DesktopLogEvent DesktopLogEvent::fromRuntimeLog(const QString& line) { return fromRuntimeLog(line, Clock::now()); }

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
