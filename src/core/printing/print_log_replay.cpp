/*
 * Maps a log row's type and reference to the job it names, taking the first type that matches and
 * returning none when the reference is blank.
 */
#include "printing/print_log_replay.h"

namespace mesavo {

std::optional<PrintLogReplayTarget> printLogReplayTarget(const QString& tipo, const std::optional<QString>& referencia)
{
    using Kind = PrintLogReplayTarget::Kind;
    const QString reference = referencia.value_or(QString()).trimmed();
    if (reference.isEmpty())
        return std::nullopt;
    if (tipo == QLatin1String("pedido_detalhado"))
        return PrintLogReplayTarget{Kind::detailedReceipt, reference, {}};
    static const QString productionPrefix = QStringLiteral("pedido_producao_");
    // The prefix alone, without a sector id, is not accepted.
    if (tipo.startsWith(productionPrefix) && tipo.size() > productionPrefix.size()) {
        // "<order reference>|setor=<name>|impressora=<printer>"
        const qsizetype cut = reference.indexOf(QStringLiteral("|setor="));
        // For "pedido_producao_7" and "12|setor=Bar|impressora=X" the key is "12" and the sector
        // id "7", taken from the type; a reference without the separator is used whole.
        const QString order = (cut < 0 ? reference : reference.left(cut)).trimmed();
        if (order.isEmpty())
            return std::nullopt;
        return PrintLogReplayTarget{Kind::productionTicket, order, tipo.mid(productionPrefix.size())};
    }
    if (tipo == QLatin1String("relatorio_caixa"))
        return PrintLogReplayTarget{Kind::cashReport, reference, {}};
    if (tipo == QLatin1String("resumo_diario_gerencial"))
        return PrintLogReplayTarget{Kind::dailySummary, reference, {}};
    if (tipo == QLatin1String("teste"))
        return PrintLogReplayTarget{Kind::testPage, reference, {}};
    if (tipo == QLatin1String("pedido")) {
        bool ok = false;
        // The conversion only checks that the reference is a whole number: "12" passes and stays
        // text, "12a" gives none.
        reference.toLongLong(&ok);
        if (ok)
            return PrintLogReplayTarget{Kind::legacyOrder, reference, {}};
    }
    return std::nullopt;
}

} // namespace mesavo
