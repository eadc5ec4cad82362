/*
 * Checks how a restore and the connected waiters get along. The test first takes the hold by hand
 * through the binding and sends two commands, which must come back refused with the order
 * untouched. It then releases the hold and runs a full restore through the quiesce object, which
 * reaches the same binding by a callback. At the end the hold must be gone and the waiter must
 * have been sent the restored orders.
 */
#include "core/lan/waiter_network_harness.h"

#include "backup/backup_exception.h"
#include "backup/backup_log.h"
#include "backup/backup_restorer.h"
#include "backup/lan_restore_quiesce.h"
#include "lan/local_net_localizations.h"
#include "state/store/app_folders.h"
#include "support/task_wait.h"

namespace mesavo::lan::test {
namespace {

class BackupLanHoldTest : public WaiterNetworkFixture {};

TEST_F(BackupLanHoldTest, CommandsDuringTheRestoreAreRefusedAndWaitersGetTheRestoredSnapshot)
{
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa 1"));
    add(o->id, QStringLiteral("burger"));
    drain();

    mesavo::test::waitOrThrow(binding->holdForRestore());
    const QString refusal = localNetAppLocalizations()->backupRestoreInProgress();
    const Json closed = ask(ana, LocalNetProtocol::encodeCloseOrder(o->id, "r1", "x"), QStringLiteral("close_order_ack"));
    // The default of true makes an answer without a "success" field fail here as well.
    EXPECT_EQ(closed.value("success", true), false);
    EXPECT_EQ(json::textFormOr(closed, "message"), refusal);
    const Json printed = ask(ana, LocalNetProtocol::encodePrintOrder("p1", o->id, std::nullopt, "detailed", std::nullopt),
                             QStringLiteral("print_order_ack"));
    EXPECT_EQ(printed.value("success", true), false);
    EXPECT_EQ(json::textFormOr(printed, "message"), refusal);
    EXPECT_FALSE(order(o->id)->status == GenericOrderStatus::closed);
    binding->releaseRestoreHold();

    // A whole restore through the hold: the waiter ends with the backup's orders.
    backup::LanRestoreQuiesce quiesce;
    quiesce.setBinding([this] { return binding.get(); });
    backup::BackupLog log;
    backup::BackupRestorer restorer(store, log, quiesce, QString());
    Json payload = Json::object();
    payload["orders"] = Json::array({GenericOrder(QStringLiteral("restored-1"), QStringLiteral("Mesa 9"), GenericOrderType::mesa).toJson()});
    // Marks the place in Ana's messages before the restore, so the snapshot looked for below is
    // one that came after it.
    int from = ana.mark();
    mesavo::test::waitOrThrow(restorer.restorePayload(*state, payload));
    EXPECT_FALSE(binding->restoreHeld());
    ASSERT_EQ(state->genericOrders().size(), 1);
    const Json snapshot = ana.next(QStringLiteral("orders_snapshot"), from);
    ASSERT_FALSE(snapshot.is_null());
    EXPECT_NE(QString::fromStdString(snapshot.dump()).indexOf(QStringLiteral("restored-1")), -1);
}

} // namespace
} // namespace mesavo::lan::test
