/*
 * Checks how a print log row is turned back into the job it came from. Each table row gives
 * printLogReplayTarget() a type and a reference, and expects either a kind with its key and sector
 * or no target at all.
 */
#include "printing/print_log_replay.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

using Kind = PrintLogReplayTarget::Kind;

// What each row's type and reference name, and the rows that name no job.
TEST(PrintLogReplay, TargetOfARow)
{
    struct Case {
        const char* tipo;
        // For production tickets the key is the part before the first "|":
        // "ord-1|setor=Cozinha|impressora=padrao" gives "ord-1". Prefixes such as "remote_" and
        // "online:" stay in the key.
        std::optional<QString> referencia;
        std::optional<Kind> kind;
        QString key;
        // Taken from the end of the type, so "pedido_producao_s-9" gives "s-9". With nothing after
        // the last underscore there is no target, even if the reference is good.
        QString sectorId;
    } cases[] = {
        {"pedido_detalhado", "ord-1", Kind::detailedReceipt, "ord-1", {}},
        {"pedido_detalhado", "remote_ord-1", Kind::detailedReceipt, "remote_ord-1", {}},
        {"pedido_detalhado", "online:abc", Kind::detailedReceipt, "online:abc", {}},
        {"pedido_producao_kitchen", "ord-1|setor=Cozinha|impressora=padrao", Kind::productionTicket, "ord-1", "kitchen"},
        {"pedido_producao_complete", "remote_ord-2|setor=Produção completa|impressora=bar", Kind::productionTicket,
         "remote_ord-2", "complete"},
        {"pedido_producao_s-9", "ord-3", Kind::productionTicket, "ord-3", "s-9"},
        {"relatorio_caixa", "cs-1", Kind::cashReport, "cs-1", {}},
        {"resumo_diario_gerencial", "2025-03-07T00:00:00.000", Kind::dailySummary, "2025-03-07T00:00:00.000", {}},
        {"teste", "printer_test", Kind::testPage, "printer_test", {}},
        {"pedido", "42", Kind::legacyOrder, "42", {}},
        // Rows that cannot name their job.
        {"pedido", "quarenta", std::nullopt, {}, {}},
        {"delivery_receipt", "Ana", std::nullopt, {}, {}},
        {"entregas_motoboy", "2025-03-01T00:00:00.000", std::nullopt, {}, {}},
        {"pedido_detalhado", std::nullopt, std::nullopt, {}, {}},
        {"pedido_detalhado", "  ", std::nullopt, {}, {}},
        {"pedido_producao_kitchen", "|setor=Cozinha|impressora=padrao", std::nullopt, {}, {}},
        {"pedido_producao_", "ord-1", std::nullopt, {}, {}},
        {"mesa", "5", std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        const auto target = printLogReplayTarget(QString::fromUtf8(c.tipo), c.referencia);
        // Compared first, and fatal, so that the kind below is read only when both sides have one.
        // Rows without a target end here: blank references, "quarenta" where a number is needed,
        // and types that are not replayed.
        ASSERT_EQ(target.has_value(), c.kind.has_value()) << c.tipo << " " << c.referencia.value_or("-").toStdString();
        if (!target)
            continue;
        EXPECT_EQ(target->kind, *c.kind) << c.tipo;
        EXPECT_EQ(target->key, c.key) << c.tipo;
        EXPECT_EQ(target->sectorId, c.sectorId) << c.tipo;
    }
}

} // namespace
} // namespace mesavo::test
