#include "core/lan/waiter_network_harness.h"
#include "cups_queues.h"
#include "printing/production_printer_settings_repository.h"
#include "support/test_timing.h"

#include <QElapsedTimer>
#include <QSignalSpy>

// Waiters' print commands whose kitchen printer never answers: the host answers them as before, and
// neither the follow-up of their jobs nor the failures it finds hold up the next waiter's command.
namespace mesavo::lan::test {
namespace {

using mesavo::test::kCaptureQueue;
using mesavo::test::kDeadQueue;
using mesavo::test::scaled;

class WaiterPrintFollowUp : public WaiterNetworkFixture {
public:
    void SetUp() override
    {
        mesavo::test::requireCupsQueues({kCaptureQueue, kDeadQueue});
        if (IsSkipped() || HasFatalFailure())
            return;
        printerEnv.emplace("PRINTER", kCaptureQueue);
        WaiterNetworkFixture::SetUp();
        ProductionPrinterSettingsRepository(store).save({kCaptureQueue, {{"kitchen", kDeadQueue}}});
    }
    void TearDown() override
    {
        if (service)
            WaiterNetworkFixture::TearDown();
    }
    void configureBinding(LocalNetHostBindingOptions& options) override
    {
        options.printDependencies = [this] { return PrintDependencies{&store, &printLog, cups, nullptr, false, follower}; };
    }

    // The time from sending a frame to its answer; -1 when none came.
    qint64 answerTime(Waiter& w, const QString& frame, const QString& answerType, Json* answer = nullptr)
    {
        QElapsedTimer took;
        took.start();
        const Json got = ask(w, frame, answerType);
        if (answer)
            *answer = got;
        return got.is_null() ? -1 : took.elapsed();
    }

    std::optional<mesavo::test::ScopedEnv> printerEnv;
    std::shared_ptr<mesavo::test::RecordingCups> cups = std::make_shared<mesavo::test::RecordingCups>();
    std::shared_ptr<PrintJobFollower> follower = std::make_shared<PrintJobFollower>(PrintJobFollower::Settings{scaled(3s), scaled(100ms)});
    mesavo::test::CancelJobsAtEnd cleanup{cups};
};

TEST_F(WaiterPrintFollowUp, ABurstToADeadKitchenNeverDelaysTheNextCommand)
{
    QSignalSpy failed(follower.get(), &PrintJobFollower::jobFailed);
    Waiter& ana = connect(QStringLiteral("dev-ana"), QStringLiteral("Ana"));
    constexpr int kBurst = 8;
    QStringList orders;
    for (int i = 0; i < kBurst; ++i) {
        const auto o = create(GenericOrderType::mesa, QStringLiteral("Mesa %1").arg(i + 1));
        add(o->id, QStringLiteral("burger"));
        orders << o->id;
    }
    const QString other = create(GenericOrderType::balcao, QStringLiteral("Balcão"))->id;

    // The kitchen tickets of every order at once.
    QElapsedTimer burst;
    burst.start();
    int from = ana.mark();
    for (int i = 0; i < kBurst; ++i)
        ana.send(LocalNetProtocol::encodePrintOrder(QStringLiteral("k%1").arg(i), orders[i], std::nullopt, "kitchen", std::nullopt));
    for (int i = 0; i < kBurst; ++i) {
        const Json ack = ana.next(QStringLiteral("print_order_ack"), from, scaled(10000));
        ASSERT_FALSE(ack.is_null()) << "ticket " << i;
        EXPECT_EQ(json::textFormOr(ack, "code"), QStringLiteral("PRINT_SUCCESS"));
    }
    EXPECT_LT(burst.elapsed(), scaled(3000)) << "the waiter's answers waited for the dead printer";
    EXPECT_EQ(cups->jobsOn(kDeadQueue).size(), kBurst);

    // While the burst is followed: a line for another order, and its receipt on the capture queue.
    AddItemFields line;
    line.orderId = other;
    line.productId = QStringLiteral("burger");
    line.deviceId = QStringLiteral("dev-ana");
    EXPECT_LT(answerTime(ana, LocalNetProtocol::encodeAddItem(line), QStringLiteral("ack")), scaled(1000));
    Json printed;
    EXPECT_LT(answerTime(ana, LocalNetProtocol::encodePrintOrder("d1", other, std::nullopt, "detailed", std::nullopt),
                         QStringLiteral("print_order_ack"), &printed),
              scaled(1000));
    EXPECT_EQ(json::textFormOr(printed, "code"), QStringLiteral("PRINT_SUCCESS"));
    ASSERT_EQ(cups->jobsOn(kCaptureQueue).size(), 1);
    EXPECT_FALSE(mesavo::test::waitForCapture(cups->jobsOn(kCaptureQueue).first()).isEmpty());
    EXPECT_EQ(failed.size(), 0);

    // The kitchen never printed: each ticket fails once, and commands still answer while they do.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, scaled(20000)));
    line.quantity = 2;
    EXPECT_LT(answerTime(ana, LocalNetProtocol::encodeAddItem(line), QStringLiteral("ack")), scaled(1000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == kBurst; }, scaled(20000))) << failed.size();
    QTest::qWait(scaled(500));
    EXPECT_EQ(failed.size(), kBurst);
    for (const auto& args : failed) {
        const auto failure = args.first().value<PrintJobFailure>();
        EXPECT_EQ(failure.job.printerId, kDeadQueue);
        EXPECT_EQ(failure.job.subject.kind, PrintJobSubject::Kind::productionTicket);
        EXPECT_TRUE(orders.contains(failure.job.subject.orderId));
        EXPECT_TRUE(failure.job.reference->startsWith(QStringLiteral("remote_")));
    }
    // The detailed receipt came out and stays as logged.
    int receiptFailures = 0;
    for (const auto& row : printLog.listarLogsFiltrado())
        receiptFailures += row.tipo == QStringLiteral("pedido_detalhado") && !row.sucesso;
    EXPECT_EQ(receiptFailures, 0);
}

} // namespace
} // namespace mesavo::lan::test
