/*
 * Follows a cash session through the state: opening it, adding movements, and closing it with its
 * orders stamped. After an action the tests compare the live objects with records read afresh from
 * the store, because a refused or failed action must leave both as they were. A manual clock
 * starting at the opening time fixes ids and timestamps and decides which orders fall within the
 * session. Orders are seeded before the state is loaded, and a session must be open before
 * movements or a closing can apply to it.
 */
#include "../app_state_fixture.h"
#include "../store/refused_writes.h"
#include "support/task_wait.h"

#include "l10n/app_localizations.h"
#include "models/clock.h"
#include "state/orders/orders_repository.h"
#include "state/store/record_repositories.h"
#include "state/state_argument_error.h"
#include "state/state_error.h"

namespace mesavo {
namespace {

const LocalDateTime kOpening = LocalDateTime::fromParts(2026, 3, 7, 8, 0);

class CashStateFacadeTest : public test::AppStateFixture {
protected:
    ScopedManualClock clock{kOpening};

    static GenericOrderPtr orderAt(const QString& id, int hour, GenericOrderStatus status = GenericOrderStatus::closed)
    {
        return std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, GenericOrderType::mesa, status,
                                              std::nullopt, LocalDateTime::fromParts(2026, 3, 7, hour, 0));
    }
    // Opens at 8:00 with 100 in the drawer and moves the clock to 12:00. Orders created at 9 or 10
    // then lie within the session, and one from 7 lies before it.
    CashSessionPtr open()
    {
        auto session = test::waitOrThrow(state->openCashSession(QStringLiteral("Ana"), 100));
        clock.clock().advance(std::chrono::hours(4));
        return session;
    }
    // Goes through a new repository over the same store, so it shows what was saved and not what
    // the state holds in memory.
    QList<CashSession> storedSessions() { return CashSessionsRepository(store).load(); }
    GenericOrderPtr stored(const QString& id)
    {
        for (const auto& o : QCoro::waitFor(OrdersRepository(store).load()).orders)
            if (o->id == id)
                return o;
        return nullptr;
    }
    GenericOrderPtr inMemory(const QString& id)
    {
        for (const auto& o : state->genericOrders())
            if (o->id == id)
                return o;
        return nullptr;
    }
};

TEST_F(CashStateFacadeTest, OpeningStoresASessionNamedByItsTime)
{
    buildAndLoad();
    const auto session = test::waitOrThrow(state->openCashSession(QStringLiteral("Ana"), 150));
    // The id is the opening time in milliseconds since the epoch, which has 13 digits for a date
    // in 2026.
    EXPECT_EQ(session->id, QString::number(kOpening.toEpochMilliseconds()));
    EXPECT_EQ(session->id.size(), 13);
    EXPECT_EQ(session->openedBy, QStringLiteral("Ana"));
    EXPECT_EQ(session->openedAt, kOpening);
    EXPECT_EQ(session->initialAmount, 150);
    // This compares pointers: the returned session is the very object the state holds. The stored
    // one is compared by value further down.
    EXPECT_EQ(state->currentCashSession(), session);
    ASSERT_EQ(storedSessions().size(), 1);
    EXPECT_EQ(storedSessions()[0], *session);
    EXPECT_TRUE(journal()->contains(QStringLiteral("notify")));
    EXPECT_TRUE(fakes.telemetry->metrics.contains(QStringLiteral("cash_sessions_opened")));
}

TEST_F(CashStateFacadeTest, MovementsAreCheckedAndStored)
{
    buildAndLoad();
    const auto session = open();
    CashSession closedSession;
    closedSession.id = QStringLiteral("old");
    closedSession.closedAt = kOpening;
    // A closed session of an earlier day, reloaded from the store.
    CashSessionsRepository(store).save({closedSession, *session});
    test::waitOrThrow(state->reloadCashSessions());

    struct Case {
        const char* name;
        QString sessionId;
        double amount;
        std::optional<QString> note;
        const char* error; // nullptr: stored
        double storedAmount;
        std::optional<QString> storedNote;
    };
    // The check for a positive amount applies to the amount as given. So 0.005 is accepted
    // although it is stored as 0, while an amount of exactly 0 is refused.
    const Case cases[] = {
        {"zero", session->id, 0, {}, "Informe um valor maior que zero.", 0, {}},
        {"negative", session->id, -3, {}, "Informe um valor maior que zero.", 0, {}},
        {"unknown session", QStringLiteral("nope"), 10, {}, "Sessao de caixa nao encontrada.", 0, {}},
        {"closed session", QStringLiteral("old"), 10, {}, "Nao e possivel alterar um caixa fechado.", 0, {}},
        {"half a cent is stored as nothing", session->id, 0.005, {}, nullptr, 0, {}},
        {"blank note", session->id, 20, QStringLiteral("  "), nullptr, 20, {}},
        {"note trimmed", session->id, 20, QStringLiteral(" troco "), nullptr, 20, QStringLiteral("troco")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = storedSessions();
        const auto live = state->cashSessions();
        // The number is taken before the call because live holds pointers: live[1] would show a
        // new movement as well, and comparing it with itself would prove nothing.
        const auto liveBefore = live[1]->movements.size();
        try {
            const auto movement = test::waitOrThrow(
                state->addCashMovement(c.sessionId, c.note, CashMovementType::withdrawal, c.amount));
            // Reaching this point means that the movement was accepted, which is wrong for a case
            // that names an error.
            ASSERT_EQ(c.error, nullptr);
            EXPECT_EQ(movement.id, QStringLiteral("mov-") + QString::number(Clock::now().toEpochMilliseconds()));
            EXPECT_EQ(movement.amount, c.storedAmount);
            EXPECT_EQ(movement.note, c.storedNote);
            EXPECT_EQ(movement.type, CashMovementType::withdrawal);
            EXPECT_EQ(storedSessions()[1].movements.last(), movement);
        } catch (const StateError& e) {
            ASSERT_NE(c.error, nullptr);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            // A refusal must leave no trace, neither in the stored sessions nor in the movements
            // of the live session.
            EXPECT_EQ(storedSessions(), before);
            EXPECT_EQ(live[1]->movements.size(), liveBefore);
        } catch (const StateArgumentError& e) {
            ASSERT_NE(c.error, nullptr);
            // This error type also carries the argument's name and the value as it was passed in,
            // so both are checked along with the message.
            EXPECT_EQ(e.name(), QStringLiteral("amount"));
            EXPECT_EQ(e.value().toDouble(), c.amount);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            EXPECT_EQ(storedSessions(), before);
        }
        // Movement ids are made from the current millisecond, so the clock moves on to give the
        // next case a different id.
        clock.clock().advance(std::chrono::seconds(1));
    }
}

TEST_F(CashStateFacadeTest, ClosingIsRefusedWhileOrdersBlockIt)
{
    struct Case {
        const char* name;
        int openOrders;
        int listed;
    };
    // The message names at most three orders: two open orders give two entries, five give three.
    const Case cases[] = {{"two open orders", 2, 2}, {"only three are named", 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.reset();
        // open() left the clock four hours later in the previous case, so it is set back to the
        // opening time.
        clock.clock().setNow(kOpening);
        QList<GenericOrderPtr> orders;
        for (int i = 0; i < c.openOrders; ++i)
            orders.append(orderAt(QStringLiteral("o%1").arg(i), 9, GenericOrderStatus::open));
        OrdersRepository(store).saveNow(orders, {});
        buildAndLoad();
        const auto session = open();
        const auto storedBefore = storedSessions();
        try {
            test::waitOrThrow(state->closeCashSession(session->id, QStringLiteral("fim"), 500));
            // Records the failure without leaving the test, so the checks on the session and the
            // stamps still run.
            ADD_FAILURE() << "closed";
        } catch (const StateError& e) {
            const QString lead = QStringLiteral("Não é possível fechar o caixa com pedidos abertos: ");
            ASSERT_TRUE(e.message().startsWith(lead)) << e.message().toStdString();
            // What follows the lead is the list of orders joined by " | ", so the number of pieces
            // is the number of orders named.
            EXPECT_EQ(e.message().mid(lead.size()).split(QStringLiteral(" | ")).size(), c.listed);
            EXPECT_TRUE(e.message().contains(QStringLiteral("Mesa o0")));
        }
        EXPECT_FALSE(session->closedAt);
        EXPECT_EQ(storedSessions(), storedBefore);
        EXPECT_FALSE(stored(QStringLiteral("o0"))->cashSessionId);
        EXPECT_FALSE(inMemory(QStringLiteral("o0"))->cashSessionId);
        // The refused closing leaves its session open in the store. It is removed so that the next
        // case can start without one.
        CashSessionsRepository(store).removeAll();
    }
}

TEST_F(CashStateFacadeTest, ClosingStampsUnclaimedOrdersOnceAndForAll)
{
    // Three orders for three outcomes at a closing from 8:00 to 12:00: "early" was created before
    // the opening and stays unstamped, "mine" gets the session id, and "other" lies within the
    // hours but keeps the stamp it already has.
    auto before = orderAt(QStringLiteral("early"), 7);
    auto mine = orderAt(QStringLiteral("mine"), 9);
    auto other = orderAt(QStringLiteral("other"), 10);
    other->cashSessionId = QStringLiteral("another");
    OrdersRepository(store).saveNow({before, mine, other}, {});
    CashSessionsRepository(store).save({});
    buildAndLoad();
    const auto session = open();
    // Set directly on the live session. The closing below passes no note, which must keep this one
    // and not clear it.
    session->note = QStringLiteral("troco conferido");

    EXPECT_TRUE(test::waitOrThrow(state->closeCashSession(session->id, std::nullopt, 480)));
    EXPECT_EQ(session->closedAt, Clock::now());
    EXPECT_EQ(session->closingAmount, 480);
    EXPECT_EQ(session->note, QStringLiteral("troco conferido"));
    EXPECT_EQ(storedSessions()[0], *session);
    EXPECT_TRUE(fakes.telemetry->metrics.contains(QStringLiteral("cash_sessions_closed")));

    struct Expect {
        const char* id;
        std::optional<QString> session;
    };
    const Expect expected[] = {{"early", std::nullopt}, {"mine", session->id}, {"other", QStringLiteral("another")}};
    // A later save of the state keeps the stamp: it is on the orders in memory as well.
    state->forceOrdersSync();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(inMemory(QString::fromUtf8(e.id))->cashSessionId, e.session);
        EXPECT_EQ(stored(QString::fromUtf8(e.id))->cashSessionId, e.session);
    }

    // A closed session keeps its closing.
    const auto closedAt = session->closedAt;
    clock.clock().advance(std::chrono::hours(1));
    // The second closing brings a different note and amount, so any overwriting would show in the
    // comparisons that follow.
    EXPECT_THROW(test::waitOrThrow(state->closeCashSession(session->id, QStringLiteral("outra"), 1)), StateError);
    EXPECT_EQ(session->closedAt, closedAt);
    EXPECT_EQ(session->closingAmount, 480);
    EXPECT_EQ(storedSessions()[0], *session);
    // An unknown session makes the closing return false, whereas adding a movement to one throws.
    EXPECT_FALSE(test::waitOrThrow(state->closeCashSession(QStringLiteral("nope"), std::nullopt, 1)));
}

// A close whose orders cannot be stored leaves no half-closed session: the session and the stamps it gives
// land together, and a retry closes once the store takes the orders again.
TEST_F(CashStateFacadeTest, AClosingWhoseOrdersCannotBeStoredLeavesTheSessionOpen)
{
    OrdersRepository(store).saveNow({orderAt(QStringLiteral("mine"), 9)}, {});
    buildAndLoad();
    const auto session = open();
    // A copy by value, because session points to the live object and would change along with a
    // closing that was only half undone.
    const CashSession openBefore = *session;
    const auto storedBefore = storedSessions();
    {
        // Saves of the orders key are refused while this object lives. The surrounding braces end
        // that before the retry, which needs the store to accept orders again.
        test::RefusedWrites ordersRefused(dir.filePath(QStringLiteral("prefs.sqlite")), prefkeys::genericOrders);
        try {
            test::waitOrThrow(state->closeCashSession(session->id, QStringLiteral("fim"), 480));
            ADD_FAILURE() << "closed";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), state->localization()->saveFailedNothingChanged());
        }
    }
    // The live session must have its former values back and must also still be the same object the
    // state calls current, so pointers held by callers remain usable.
    EXPECT_EQ(*session, openBefore);
    EXPECT_EQ(state->currentCashSession(), session);
    EXPECT_EQ(storedSessions(), storedBefore);
    EXPECT_FALSE(inMemory(QStringLiteral("mine"))->cashSessionId);
    EXPECT_FALSE(stored(QStringLiteral("mine"))->cashSessionId);
    // The metric counts completed closings, so a failed attempt must not log it.
    EXPECT_FALSE(fakes.telemetry->metrics.contains(QStringLiteral("cash_sessions_closed")));

    // The retry uses the same arguments and must succeed, which shows that the failed attempt left
    // nothing behind to block it.
    EXPECT_TRUE(test::waitOrThrow(state->closeCashSession(session->id, QStringLiteral("fim"), 480)));
    EXPECT_EQ(storedSessions()[0], *session);
    EXPECT_EQ(session->closingAmount, 480);
    EXPECT_EQ(stored(QStringLiteral("mine"))->cashSessionId, session->id);
}

} // namespace
} // namespace mesavo
