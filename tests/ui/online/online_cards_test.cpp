/*
 * Checks the online order widgets one by one over a plain host window, without the orders board.
 * For the order widgets a test puts records on the fake server, syncs a device's receiver and
 * builds a card, a strip or a preview over it; a pressed button goes back through the receiver,
 * and the test reads the outcome on the server or in the device's recorded calls. The quick access
 * card needs no receiver: it is built from plain inputs and callbacks, and keeps its fold in the
 * preferences. Server scripts and refusals have to be set before the sync that is to meet them,
 * and requests settled before the next widget is built. The last test only takes pictures, and
 * only on request.
 */
#include "core/online/online_orders_fixture.h"

#include "kit/animations.h"
#include "l10n/app_localizations_lookup.h"
#include "online/online_menu_quick_access_card.h"
#include "online/online_order_cards.h"
#include "orders/order_list_item_card.h"
#include "state/orders/orders_repository.h"
#include "state/orders/orders_state_store.h"
#include "support/test_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QPushButton>

namespace mesavo::ui {
namespace {

using Json = nlohmann::ordered_json;
using mesavo::test::onlineOrderRecord;
using mesavo::test::waitForOnline;
using mesavo::test::waitOrThrow;

// The reason shown when another device receives. It is compared whole, and so is told apart from
// the reason below, which stands in the same footer.
const QString kOtherReceiver = QStringLiteral(
    "Outro dispositivo está recebendo os pedidos desta loja. Ative o recebimento neste dispositivo para responder.");
// The reason shown when this device is the receiver but its last heartbeat failed.
const QString kNoConnection =
    QStringLiteral("Sem conexão com o Duvozeda Roravov. Aguarde a reconexão para responder ao pedido.");

// Gives the widget tests a shown host window and lookups by object name. The devices, the fake
// server and the preferences come from the base fixture.
class OnlineCardsTest : public mesavo::test::OnlineOrdersFixture {
protected:
    // A Brazilian store on a Brazilian machine.
    mesavo::test::ScopedLocale machine{QStringLiteral("pt_BR")};
    // A member and not a local of SetUp, so that the currency holds through the whole test and is
    // put back when the fixture goes.
    mesavo::test::ScopedCurrency reais{QStringLiteral("BRL")};
    void SetUp() override
    {
        OnlineOrdersFixture::SetUp();
        // Without animations a dialog or a fold is in its final state as soon as its events are
        // handled, and the tests can measure it at once.
        animations::setEnabled(false);
        // The height matters: the preview is sized by this window, and a test below measures the
        // ratio between the two.
        host.resize(1024, 760);
        host.show();
    }
    // Dialogs are closed, and their deletion carried out, before the base fixture takes down the
    // receivers that an open sheet listens to.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->close();
        }
        settleUi();
        OnlineOrdersFixture::TearDown();
    }
    // Handles what is posted and then sends the pending deletions explicitly, since
    // processEvents() may leave deleteLater() objects alive. It is repeated because one round can
    // post the next. It does not wait for the network.
    static void settleUi()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Searches all the windows of the program, as dialogs are windows of their own. A window with
    // the right name but another type is not the answer, yet its children are still searched. Null
    // when nothing matches.
    template <typename T = QWidget>
    static T* named(const QString& name)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name)
                if (auto* hit = qobject_cast<T*>(top))
                    return hit;
            if (auto* hit = top->findChild<T*>(name))
                return hit;
        }
        return nullptr;
    }
    // Gives an empty text both for a missing label and for an empty one. Where a test has to know
    // that a label is absent it asks findChild instead.
    static QString labelText(QWidget* root, const QString& name)
    {
        auto* label = root ? root->findChild<QLabel*>(name) : nullptr;
        return label ? label->text() : QString();
    }
    // A dialog may open only after some events, so this waits up to two seconds for one that has
    // the name itself and is visible. The callers assert on the result before they use it.
    static QDialog* openDialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitForOnline([&] {
            found = named<QDialog>(name);
            return found && found->isVisible();
        }, 2000);
        return found;
    }

    // The language of the widgets is passed to them explicitly, apart from the locale of the
    // machine; the test of the time caption sets the two against each other.
    std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    // Parent of most widgets here. Those a test makes on the stack are destroyed first and take
    // themselves off its list of children.
    QWidget host;
};

TEST_F(OnlineCardsTest, MoneyInTheStoresFormat)
{
    const mesavo::test::ScopedLocale locale(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
    const mesavo::test::ScopedCurrency currency(QStringLiteral("BRL"));
    // Amounts are whole cents: 1050 reads 10,50, 100000 gets the thousands point as 1.000,00, and
    // 7 is padded to 0,07. A missing amount reads as zero. Between symbol and number stands a
    // no-break space, so an ordinary space in the result would fail.
    const std::pair<std::optional<qint64>, const char16_t*> cases[] = {{0, u"R$\u00a00,00"},
                                                                       {1050, u"R$\u00a010,50"},
                                                                       {100000, u"R$\u00a01.000,00"},
                                                                       {7, u"R$\u00a00,07"},
                                                                       {std::nullopt, u"R$\u00a00,00"}};
    for (const auto& [cents, text] : cases)
        EXPECT_EQ(onlineMoney(cents), QString::fromUtf16(text));
    EXPECT_EQ(onlineCurrencySymbol(), QStringLiteral("R$"));
}

// A record whose local order memory let go of is imported all the same: the store still holds its reference.
TEST_F(OnlineCardsTest, UnimportedOrdersLeaveOutOnesImportedLongAgo)
{
    // Two orders are on the receiver. u-1 still waits for its answer; u-2 is confirmed and was
    // imported at some earlier time.
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("u-1")));
    server.addOrder(onlineOrderRecord(QStringLiteral("u-2"), QStringLiteral("confirmed")));
    syncNow(*d.receiver);
    mesavo::test::TempDataDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs.sqlite")));
    // The local order of u-2, closed since. The reference set below is what links it to the online
    // record.
    auto old = std::make_shared<GenericOrder>(QStringLiteral("l1"), QStringLiteral("x"), GenericOrderType::delivery,
                                              GenericOrderStatus::closed);
    old->sourceReference = QStringLiteral("online:u-2");
    auto kept = std::make_shared<GenericOrder>(QStringLiteral("l2"), QStringLiteral("y"), GenericOrderType::mesa);
    OrdersRepository repository(store);
    // The first save puts both orders into the store.
    repository.saveNow({old, kept}, {});
    OrdersStateStore memory;
    // Memory now has only the open order. The second save writes this shorter list, and the store
    // is expected to keep the closed order all the same; the history lookup depends on it.
    memory.orders = {kept}; // the imported one let go of
    repository.saveNow(memory.orders, {});
    // Looks in memory and in the store, so it can still answer for u-2.
    const OrderHistory history(memory, repository);

    // Without a history the filter can compare only with the orders it is handed. None of them
    // refers to u-2, so both records count as not imported.
    const QList<OnlineRecord> withoutHistory = unimportedOnlineOrders(d.receiver.get(), memory.orders);
    EXPECT_EQ(withoutHistory.size(), 2) << "memory alone does not know it";
    // With the history u-2 is recognised by its stored reference and only u-1 is left. Without
    // this an order closed long ago would come back to the board as a pending one.
    const QList<OnlineRecord> pending = unimportedOnlineOrders(d.receiver.get(), memory.orders, &history);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].value("id", ""), "u-1");
}

TEST_F(OnlineCardsTest, UnimportedOrdersLeaveOutTheImportedAndTheFinished)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("u-1")));
    // This one gets a local order below, so it is the one to be left out, though the server still
    // has it in preparation.
    server.addOrder(onlineOrderRecord(QStringLiteral("u-2"), QStringLiteral("preparing")));
    server.addOrder(onlineOrderRecord(QStringLiteral("u-3"), QStringLiteral("confirmed")));
    syncNow(*d.receiver);
    auto local = std::make_shared<GenericOrder>(QStringLiteral("l1"), QStringLiteral("x"), GenericOrderType::delivery);
    local->sourceReference = QStringLiteral("online:u-2");
    const QList<OnlineRecord> pending = unimportedOnlineOrders(d.receiver.get(), {local});
    // u-2 is gone and the other two keep the order in which they came.
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[0].value("id", ""), "u-1");
    EXPECT_EQ(pending[1].value("id", ""), "u-3");
    // No receiver means no pending orders, so a caller may ask before the runtime has one.
    EXPECT_TRUE(unimportedOnlineOrders(nullptr, {}).isEmpty());

    // A pending record is dressed as a local order so that the usual list card can draw it. The
    // prefix keeps its id apart from those of real orders: u-1 becomes "pending-online:u-1".
    const GenericOrderPtr shown = pendingOnlinePresentation(*l10n, pending[0]);
    EXPECT_EQ(shown->id, QStringLiteral("pending-online:u-1"));
    EXPECT_EQ(shown->label, QStringLiteral("Ana Souza"));
    EXPECT_EQ(shown->type, GenericOrderType::delivery);
    // A record with its optional parts missing or broken: no customer, and a creation time that
    // cannot be parsed. It must still give a card, with a general label, and the pickup (the false
    // argument) becomes a counter order.
    Json nameless = onlineOrderRecord(QStringLiteral("u-4"), QStringLiteral("confirmed"), false);
    nameless.erase("customer");
    nameless["createdAt"] = "not a date";
    const GenericOrderPtr pickup = pendingOnlinePresentation(*l10n, nameless);
    EXPECT_EQ(pickup->label, QStringLiteral("Pedido online"));
    EXPECT_EQ(pickup->type, GenericOrderType::balcao);
}

TEST_F(OnlineCardsTest, ThePendingCardAcceptsOnTheReceiverAndExplainsOtherwise)
{
    Device& d = receivingDevice();
    Json record = onlineOrderRecord(QStringLiteral("p-1"));
    // A customer types this name, so it can hold markup. The card has to show the characters
    // themselves.
    record["customer"]["name"] = "<b>Ana</b> & Cia";
    server.addOrder(record);
    syncNow(*d.receiver);
    // Made on the heap and deleted by hand below, so that the first device's card is gone before
    // the second device's card is looked at.
    auto* card = new PendingOnlineOrderCard(*l10n, *d.receiver->findOrder(QStringLiteral("p-1")), *d.receiver, &host);
    card->show();
    settleUi();
    auto* inner = card->findChild<OrderListItemCard*>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->fields().title, QStringLiteral("<b>Ana</b> & Cia"));
    // The record's total of 3500 cents.
    EXPECT_EQ(inner->fields().totalText, QStringLiteral(u"R$\u00a035,00"));
    EXPECT_EQ(inner->fields().authorLabel, QStringLiteral("Online"));
    EXPECT_TRUE(inner->fields().highlight);
    EXPECT_TRUE(inner->fields().createdByServer);
    // The usual order menu works on a local order, and this one is not local yet.
    EXPECT_FALSE(inner->fields().showMenu);
    // On a narrow card the pill folds its words onto two lines.
    EXPECT_EQ(labelText(card, QStringLiteral("online-pending-status")).replace(QLatin1Char('\n'), QLatin1Char(' ')),
              QStringLiteral("Aguardando aceite"));
    EXPECT_EQ(labelText(card, QStringLiteral("online-pending-type")), QStringLiteral("Entrega"));
    // In a label set to rich text the name's <b> would turn into bold type instead of being shown.
    for (QLabel* label : card->findChildren<QLabel*>())
        EXPECT_NE(label->textFormat(), Qt::RichText) << label->objectName().toStdString();
    // The footer exists only to explain why the order cannot be answered; on a connected receiver
    // there is nothing to explain.
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("online-pending-footer")), nullptr);

    auto* accept = card->findChild<QPushButton*>(QStringLiteral("online-pending-accept"));
    ASSERT_NE(accept, nullptr);
    ASSERT_TRUE(accept->isEnabled());
    accept->click();
    // The click returns before the server has answered, so the test waits for the import that
    // follows acceptance.
    ASSERT_TRUE(waitForOnline([&] { return d.calls.imported.size() == 1; }));
    // Lets the remaining requests end before the card is deleted and another device joins.
    settle(*d.receiver);
    delete card;

    // A device that does not receive: the button is off and the footer says why.
    Device& other = device(QStringLiteral("two"));
    // Initialized but never configured to receive: it can read the store's orders, while the first
    // device stays the receiver.
    waitOrThrow(other.receiver->initialize());
    server.addOrder(onlineOrderRecord(QStringLiteral("p-2")));
    syncNow(*other.receiver);
    auto* otherCard = new PendingOnlineOrderCard(*l10n, *other.receiver->findOrder(QStringLiteral("p-2")), *other.receiver, &host);
    EXPECT_FALSE(otherCard->findChild<QPushButton*>(QStringLiteral("online-pending-accept"))->isEnabled());
    // The reason is the other receiver and not the connection, since this device has just synced.
    EXPECT_EQ(labelText(otherCard, QStringLiteral("online-pending-footer")), kOtherReceiver);
    delete otherCard;
}

// The time caption is the program's language on an English system, as every other caption of the card.
TEST_F(OnlineCardsTest, ThePendingCardsTimeCaptionFollowsTheProgramsLanguage)
{
    // Replaces the fixture's Brazilian locale for this test only. With the system in English, a
    // caption taken from the system instead of the program's language would show up in the first
    // two cases.
    mesavo::test::ScopedLocale system(QStringLiteral("en_US"));
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("p-9")));
    syncNow(*d.receiver);
    const struct {
        const char* program;
        QString caption;
    } cases[] = {{"pt_BR", QStringLiteral("Tempo de atendimento")}, {"es", QStringLiteral("Tiempo de atención")},
                 {"en", QStringLiteral("Service time")}};
    // The same record is drawn once in each language. Only the translations passed to the card
    // change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const auto language = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.program)));
        PendingOnlineOrderCard card(*language, *d.receiver->findOrder(QStringLiteral("p-9")), *d.receiver, &host);
        // The caption is looked for among the texts of all labels, and the failure message lists
        // them.
        QStringList captions;
        for (QLabel* label : card.findChildren<QLabel*>())
            captions << label->text();
        EXPECT_TRUE(captions.contains(c.caption)) << captions.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(OnlineCardsTest, AnAcceptedOrderAwaitingImportReadsConcluindoWithItsFailure)
{
    Device& d = receivingDevice();
    // Has to be set before the sync: a confirmed order needs no answer, so the sync itself tries
    // the import and meets the refusal.
    d.calls.importRefusal = QStringLiteral("Abra um caixa antes de lançar o pedido online.");
    server.addOrder(onlineOrderRecord(QStringLiteral("p-3"), QStringLiteral("confirmed"), false));
    syncNow(*d.receiver);
    PendingOnlineOrderCard card(*l10n, *d.receiver->findOrder(QStringLiteral("p-3")), *d.receiver, &host);
    auto* inner = card.findChild<OrderListItemCard*>();
    // Confirmed on the server but not yet in the store, the order reads as being completed rather
    // than as waiting for an answer.
    EXPECT_EQ(labelText(&card, QStringLiteral("online-pending-status")), QStringLiteral("Concluindo lançamento"));
    EXPECT_EQ(labelText(&card, QStringLiteral("online-pending-type")), QStringLiteral("Retirada"));
    // The reason for the failed import is put on the card word for word, so that the person at the
    // counter knows to open a cash first.
    EXPECT_EQ(inner->fields().supportingText, d.calls.importRefusal);
    // Highlight and accept button belong to orders that wait for an answer. This one was already
    // accepted and has the sync control in their place.
    EXPECT_FALSE(inner->fields().highlight);
    EXPECT_EQ(card.findChild<QPushButton*>(QStringLiteral("online-pending-accept")), nullptr);
    EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("online-pending-sync")), nullptr);
}

// Imported and printed, an order whose move to "preparing" failed used to read as waiting for its import.
TEST_F(OnlineCardsTest, TheStripOfAnImportedOrderNamesTheStepThatFailed)
{
    Device& d = receivingDevice();
    server.addOrder(onlineOrderRecord(QStringLiteral("p-9"), QStringLiteral("confirmed")));
    // Only the report of the new status fails. Import and print come before it and succeed, which
    // is the case the strip has to tell apart.
    mesavo::test::FakeOnlineScript down;
    down.status = 503;
    server.script(QStringLiteral("/p-9/status"), down, "POST");
    syncNow(*d.receiver);
    // Proves that the order got past import and print, so the failure below can only be that of
    // the step after them.
    ASSERT_EQ(d.calls.printed, QStringList{QStringLiteral("p-9")});
    // The device's import only records its calls here, so the local order is made by hand and
    // linked by its reference.
    auto local = std::make_shared<GenericOrder>(QStringLiteral("l-9"), QStringLiteral("Ana"), GenericOrderType::delivery);
    local->sourceReference = QStringLiteral("online:p-9");
    OnlineOrderProgress strip(*l10n, local, d.receiver.get(), &host);
    // The strip keeps to the last status the server accepted. The move to "Em preparo" did not
    // arrive, so it still reads "Confirmado".
    EXPECT_EQ(strip.text(), QStringLiteral("Online · Confirmado"));
    EXPECT_EQ(labelText(&strip, QStringLiteral("online-progress-notice")),
              QStringLiteral("Pedido lançado no caixa e impresso; falhou a etapa seguinte, avisar “Em preparo” ao Duvozeda Roravov: "
                             "Sem conexão com o Duvozeda Roravov. O envio pendente será tentado novamente."));
    // The receiver's general status must not say that an order waits for its import, as this one
    // is already in the store.
    EXPECT_NE(d.receiver->status(), QStringLiteral("Há pedido confirmado aguardando lançamento no caixa. Veja o aviso no pedido."));

    // Sent again with the next sync, the note goes.
    syncNow(*d.receiver);
    // A new strip over the same local order. The retry has gone through, so the status moves on
    // and the notice is not made at all.
    OnlineOrderProgress after(*l10n, local, d.receiver.get(), &host);
    EXPECT_EQ(after.text(), QStringLiteral("Online · Em preparo"));
    EXPECT_EQ(after.findChild<QLabel*>(QStringLiteral("online-progress-notice")), nullptr);
}

TEST_F(OnlineCardsTest, ThePreviewAcceptsRejectsAfterItsQuestionAndNoticesTheOrderGone)
{
    Device& d = receivingDevice();
    // Two orders, since an answer is final: v-1 is accepted and v-2 is first kept and then
    // rejected.
    server.addOrder(onlineOrderRecord(QStringLiteral("v-1")));
    server.addOrder(onlineOrderRecord(QStringLiteral("v-2")));
    syncNow(*d.receiver);

    showOnlineOrderPreview(*l10n, &host, *d.receiver, QStringLiteral("v-1"));
    QDialog* sheet = openDialog(QStringLiteral("online-preview-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(labelText(sheet, QStringLiteral("online-preview-status")), QStringLiteral("Aguardando confirmação"));
    EXPECT_EQ(labelText(sheet, QStringLiteral("online-preview-customer")), QStringLiteral("Ana Souza"));
    // Three quarters of the window, give or take 0.05: over the 760 px host that is about 570 px,
    // and from 532 to 608 is accepted.
    EXPECT_NEAR(double(sheet->height()) / host.window()->height(), 0.75, 0.05);
    auto* accept = sheet->findChild<QPushButton*>(QStringLiteral("online-preview-accept"));
    ASSERT_NE(accept, nullptr);
    accept->click();
    ASSERT_TRUE(waitForOnline([&] { return d.calls.imported.size() == 1; }));
    // The import is noted before the move to preparing has been sent, so the sheet is read only
    // after the receiver is at rest and the events are handled.
    settle(*d.receiver);
    settleUi();
    // The sheet followed the order: imported and preparing, nothing left to answer.
    EXPECT_EQ(labelText(sheet, QStringLiteral("online-preview-status")), QStringLiteral("Em preparo"));
    EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("online-preview-accept")), nullptr);
    // Closed before the second preview opens, because both sheets have the same object name and
    // the lookup could find the old one.
    sheet->close();
    settleUi();

    showOnlineOrderPreview(*l10n, &host, *d.receiver, QStringLiteral("v-2"));
    sheet = openDialog(QStringLiteral("online-preview-sheet"));
    ASSERT_NE(sheet, nullptr);
    // Cancelling the question sends nothing.
    sheet->findChild<QPushButton*>(QStringLiteral("online-preview-reject"))->click();
    // The question is a dialog of its own beside the sheet, which stays open under it.
    QDialog* question = openDialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(labelText(question, QStringLiteral("confirm-dialog-title")), QStringLiteral("Recusar pedido?"));
    question->findChild<QAbstractButton*>(QStringLiteral("confirm-dialog-cancel"))->click();
    settleUi();
    EXPECT_EQ(server.onlineOrder(QStringLiteral("v-2"))->value("status", ""), "awaiting_confirmation");
    // The button is looked up again rather than kept, as the sheet may rebuild its content when
    // the order or the receiver changes.
    sheet->findChild<QPushButton*>(QStringLiteral("online-preview-reject"))->click();
    question = openDialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(question, nullptr);
    question->findChild<QAbstractButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    // The server's status is awaited first. Only then is it certain that the rejection was sent
    // and not merely shown.
    ASSERT_TRUE(waitForOnline([&] { return server.onlineOrder(QStringLiteral("v-2"))->value("status", "") == "rejected"; }));
    settle(*d.receiver);
    settleUi();
    // Rejected, it left the list; the sheet left open says so.
    EXPECT_EQ(labelText(sheet, QStringLiteral("online-preview-gone")), QStringLiteral("Pedido atualizado. Volte para a lista."));
    sheet->close();
}

TEST_F(OnlineCardsTest, TheStripMovesPickupAndDeliveryOnAndKeepsAClosedOrdersWarning)
{
    Device& d = receivingDevice();
    // The last argument chooses delivery (true) or pickup (false). Together with the status it
    // decides which step the strip offers.
    server.addOrder(onlineOrderRecord(QStringLiteral("s-1"), QStringLiteral("ready"), true));
    server.addOrder(onlineOrderRecord(QStringLiteral("s-2"), QStringLiteral("preparing"), false));
    server.addOrder(onlineOrderRecord(QStringLiteral("s-3"), QStringLiteral("ready"), false));
    syncNow(*d.receiver);
    // Makes the local side of an online order: s-1 gives the local id "l-s-1" and the reference
    // "online:s-1", by which the strip finds its record on the receiver.
    const auto local = [](const QString& id, GenericOrderType type) {
        auto order = std::make_shared<GenericOrder>(QStringLiteral("l-") + id, QStringLiteral("x"), type);
        order->sourceReference = QStringLiteral("online:") + id;
        return order;
    };
    // The text and button wanted on the strip, and the status the server must have after the
    // press.
    struct Case {
        QString id;
        GenericOrderType type;
        QString text;
        QString button; // empty: none
        QString next;
    };
    // A ready delivery can be dispatched and a pickup in preparation can be called ready. A pickup
    // that is ready has no further step here, so its strip shows the status alone.
    const Case cases[] = {
        {QStringLiteral("s-1"), GenericOrderType::delivery, QStringLiteral("Online · Pronto"), QStringLiteral("Despachar"),
         QStringLiteral("out_for_delivery")},
        {QStringLiteral("s-2"), GenericOrderType::balcao, QStringLiteral("Online · Em preparo"),
         QStringLiteral("Pronto para retirada"), QStringLiteral("ready")},
        {QStringLiteral("s-3"), GenericOrderType::balcao, QStringLiteral("Online · Pronto"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // The press of the previous case may still be under way. The strip is built over a
        // receiver at rest, so its button is not off for that reason.
        settle(*d.receiver);
        OnlineOrderProgress strip(*l10n, local(c.id, c.type), d.receiver.get(), &host);
        EXPECT_EQ(strip.text(), c.text);
        auto* button = strip.findChild<QPushButton*>(QStringLiteral("online-progress-action"));
        // An order without a next step gets no button at all, not a disabled one.
        if (c.button.isEmpty()) {
            EXPECT_EQ(button, nullptr);
            continue;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), c.button);
        button->click();
        ASSERT_TRUE(waitForOnline([&] { return server.onlineOrder(c.id)->value("status", "") == c.next.toStdString(); }));
    }
    // Closed: the status and the warning stay, the button goes; no receiver reads the stored status.
    settle(*d.receiver);
    // The print warning is kept by the receiver under the online id, so it reaches a strip made
    // later.
    d.receiver->setPrintWarning(QStringLiteral("s-3"), QStringLiteral("Falha na impressão. Use Imprimir no menu do pedido."));
    auto closed = local(QStringLiteral("s-3"), GenericOrderType::balcao);
    // Closing the local order ends the steps the strip could offer, but a failed print still
    // matters to whoever looks at it.
    closed->status = GenericOrderStatus::closed;
    OnlineOrderProgress kept(*l10n, closed, d.receiver.get(), &host);
    EXPECT_EQ(kept.findChild<QPushButton*>(QStringLiteral("online-progress-action")), nullptr);
    EXPECT_EQ(labelText(&kept, QStringLiteral("online-progress-warning")), QStringLiteral("Falha na impressão. Use Imprimir no menu do pedido."));
    // No record and no receiver for this one: the strip falls back on the status stored in the
    // local order itself, so old orders still read right without a connection.
    auto stored = local(QStringLiteral("gone"), GenericOrderType::delivery);
    stored->onlineStatus = QStringLiteral("out_for_delivery");
    EXPECT_EQ(OnlineOrderProgress(*l10n, stored, nullptr, &host).text(), QStringLiteral("Online · Saiu para entrega"));
}

TEST_F(OnlineCardsTest, ActionsAreOffWhileDisconnected)
{
    Device& d = receivingDevice();
    // One order to answer and one to move on, so that the pending card, the strip and the preview
    // can all be tried offline.
    server.addOrder(onlineOrderRecord(QStringLiteral("x-1")));
    server.addOrder(onlineOrderRecord(QStringLiteral("x-2"), QStringLiteral("preparing")));
    syncNow(*d.receiver);
    // The first sync brought the orders in; now the heartbeat alone fails. The device keeps its
    // orders and its role as receiver but counts as disconnected.
    mesavo::test::FakeOnlineScript down;
    down.status = 503;
    server.script(QStringLiteral("orders/heartbeat"), down);
    syncNow(*d.receiver);
    // Without this the disabled buttons below could have some other cause.
    ASSERT_FALSE(d.receiver->connected());
    PendingOnlineOrderCard card(*l10n, *d.receiver->findOrder(QStringLiteral("x-1")), *d.receiver, &host);
    EXPECT_FALSE(card.findChild<QPushButton*>(QStringLiteral("online-pending-accept"))->isEnabled());
    // The connection is named and not another receiver, since this device is still the one that
    // receives.
    EXPECT_EQ(labelText(&card, QStringLiteral("online-pending-footer")), kNoConnection);
    auto order = std::make_shared<GenericOrder>(QStringLiteral("l"), QStringLiteral("x"), GenericOrderType::delivery);
    order->sourceReference = QStringLiteral("online:x-2");
    OnlineOrderProgress strip(*l10n, order, d.receiver.get(), &host);
    // The step remains visible but cannot be pressed, so it is clear what will be possible again
    // after the reconnection.
    EXPECT_FALSE(strip.findChild<QPushButton*>(QStringLiteral("online-progress-action"))->isEnabled());
    // The preview opens offline as well, for reading. Only its answers are off, with the same
    // reason as on the card.
    showOnlineOrderPreview(*l10n, &host, *d.receiver, QStringLiteral("x-1"));
    QDialog* sheet = openDialog(QStringLiteral("online-preview-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("online-preview-accept"))->isEnabled());
    EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("online-preview-reject"))->isEnabled());
    EXPECT_EQ(labelText(sheet, QStringLiteral("online-preview-note")), kNoConnection);
    sheet->close();
}

// --- the quick access card ---

class QuickAccessCardTest : public OnlineCardsTest {
protected:
    // Inputs for a card with nothing missing; a test then changes the one thing it is about. The
    // argument is the receiving state: true for on, false for paused, and no value where it is not
    // known.
    OnlineQuickAccessInputs operational(std::optional<bool> receiving = true)
    {
        OnlineQuickAccessInputs in;
        in.accountMissing = false;
        in.profileRequired = false;
        in.linked = true;
        in.published = true;
        in.receivingEnabled = receiving;
        // Every callback writes a word of its own, so a test sees which action ran, how often and
        // in what order.
        in.onOperational = [this] { calls << QStringLiteral("configure"); };
        in.onAccount = [this] { calls << QStringLiteral("account"); };
        in.onProfile = [this] { calls << QStringLiteral("profile"); };
        in.onRefresh = [this] { calls << QStringLiteral("refresh"); };
        in.onReceivingChanged = [this](bool on) { calls << (on ? QStringLiteral("on") : QStringLiteral("off")); };
        return in;
    }
    // The callbacks above capture the fixture and write here. A test clears it between cases so
    // that one press is compared with one word.
    QStringList calls;
};

TEST_F(QuickAccessCardTest, EachStateShowsItsTitleAndRunsItsAction)
{
    // One change to the complete inputs, then the state, the title and the action that it must
    // lead to.
    struct Case {
        const char* name;
        std::function<void(OnlineQuickAccessInputs&)> set;
        OnlineMenuQuickAccessCard::State state;
        QString title;
        QString call;
    };
    // A missing account wins over everything else: the first case leaves the link, the publication
    // and the receiving in place and still gets the account card. The unlinked card offers a
    // refresh, as there is nothing to open.
    const Case cases[] = {
        {"account even when linked", [](OnlineQuickAccessInputs& in) { in.accountMissing = true; }, OnlineMenuQuickAccessCard::State::account,
         l10n->onlineMenuQuickAccessAccountTitle(), QStringLiteral("account")},
        {"profile", [](OnlineQuickAccessInputs& in) { in.profileRequired = true; }, OnlineMenuQuickAccessCard::State::profile,
         l10n->onlineMenuQuickAccessProfileTitle(), QStringLiteral("profile")},
        {"unlinked", [](OnlineQuickAccessInputs& in) { in.linked = false; }, OnlineMenuQuickAccessCard::State::unavailable,
         l10n->onlineMenuQuickAccessUnavailableTitle(), QStringLiteral("refresh")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        OnlineQuickAccessInputs in = operational();
        c.set(in);
        OnlineMenuQuickAccessCard card(*l10n, *preferences, in, &host);
        EXPECT_EQ(card.state(), c.state);
        // No preference has been set, which folds an operational card. These cards ask for
        // something to be done, so they show whole and have no control to fold them.
        EXPECT_FALSE(card.showsFolded());
        EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("online-quick-access-fold")), nullptr);
        EXPECT_EQ(labelText(&card, QStringLiteral("online-quick-access-state-title")), c.title);
        card.findChild<QPushButton*>(QStringLiteral("online-quick-access-action"))->click();
        // Compared as a whole list, so a second action started by the same press would fail too.
        EXPECT_EQ(calls, QStringList{c.call});
    }
}

TEST_F(QuickAccessCardTest, AFirstStartFoldsTheOperationalCardAndTheFoldIsRemembered)
{
    {
        // The preferences hold nothing about the fold yet, and an operational card without that
        // entry starts folded.
        OnlineMenuQuickAccessCard card(*l10n, *preferences, operational(), &host);
        EXPECT_TRUE(card.showsFolded());
        EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("online-quick-access-folded")), nullptr);
        // Unfolding writes the preference at once; the next card is made from the same preferences
        // and must come up unfolded.
        card.setCollapsed(false);
        EXPECT_FALSE(card.showsFolded());
        EXPECT_EQ(preferences->getBool(OnlineMenuQuickAccessCard::kCollapsedKey), false);
        ASSERT_NE(card.findChild<QWidget*>(QStringLiteral("online-quick-access-fold")), nullptr);
    }
    // Stands for the next start of the program. Nothing but the preferences links it to the first
    // card, which is already destroyed.
    OnlineMenuQuickAccessCard again(*l10n, *preferences, operational(), &host);
    EXPECT_FALSE(again.showsFolded());
    // Folding through the control itself has to reach the preference just as setCollapsed does.
    qobject_cast<QAbstractButton*>(again.findChild<QWidget*>(QStringLiteral("online-quick-access-fold")))->click();
    EXPECT_TRUE(again.showsFolded());
    EXPECT_EQ(preferences->getBool(OnlineMenuQuickAccessCard::kCollapsedKey), true);

    // Paused receiving shows whole without the fold, though the preference stays folded.
    OnlineMenuQuickAccessCard paused(*l10n, *preferences, operational(false), &host);
    // showsFolded() tells what is drawn and collapsed() what is remembered. They differ here:
    // paused receiving overrides the fold for as long as it lasts and leaves the preference
    // untouched.
    EXPECT_FALSE(paused.showsFolded());
    EXPECT_EQ(paused.findChild<QWidget*>(QStringLiteral("online-quick-access-fold")), nullptr);
    EXPECT_TRUE(paused.collapsed());
    // Unknown receiving: paused text without a switch, and it folds.
    OnlineMenuQuickAccessCard unknown(*l10n, *preferences, operational(std::nullopt), &host);
    // Folded by the same preference. Unfolded below, it has no switch, because a switch would have
    // to claim either on or off.
    EXPECT_TRUE(unknown.showsFolded());
    unknown.setCollapsed(false);
    EXPECT_EQ(unknown.findChild<QCheckBox*>(QStringLiteral("online-quick-access-switch")), nullptr);
}

TEST_F(QuickAccessCardTest, TheSwitchAsksBeforePausingAndIsOffWhileBusy)
{
    // Unfolded, so that the switch can be reached while receiving is on.
    preferences->setBool(OnlineMenuQuickAccessCard::kCollapsedKey, false);
    auto* card = new OnlineMenuQuickAccessCard(*l10n, *preferences, operational(true), &host);
    card->show();
    auto* toggle = card->findChild<QCheckBox*>(QStringLiteral("online-quick-access-switch"));
    ASSERT_NE(toggle, nullptr);
    // Turning off stops orders from coming in, so it asks first. Nothing may be called until the
    // question is answered.
    toggle->click();
    QDialog* question = openDialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(labelText(question, QStringLiteral("confirm-dialog-title")), l10n->onlineMenuQuickAccessPauseTitle());
    question->findChild<QAbstractButton*>(QStringLiteral("confirm-dialog-cancel"))->click();
    settleUi();
    EXPECT_TRUE(calls.isEmpty());
    // The click has already flipped the box, so a cancelled question has to bring it back to on.
    // It is looked up again in case the card was redrawn.
    toggle = card->findChild<QCheckBox*>(QStringLiteral("online-quick-access-switch"));
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    question = openDialog(QStringLiteral("confirm-dialog"));
    ASSERT_NE(question, nullptr);
    question->findChild<QAbstractButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
    settleUi();
    // One single word: the cancelled attempt before it left nothing behind.
    EXPECT_EQ(calls, QStringList{QStringLiteral("off")});
    delete card;

    calls.clear();
    OnlineMenuQuickAccessCard paused(*l10n, *preferences, operational(false), &host);
    // Turning on asks nothing. The callback has run by the time the click returns, so no events
    // are handled in between.
    paused.findChild<QCheckBox*>(QStringLiteral("online-quick-access-switch"))->click();
    EXPECT_EQ(calls, QStringList{QStringLiteral("on")});

    OnlineQuickAccessInputs busy = operational(false);
    // A change already under way locks the switch, so a second one cannot be started over it.
    busy.busy = true;
    OnlineMenuQuickAccessCard waiting(*l10n, *preferences, busy, &host);
    EXPECT_FALSE(waiting.findChild<QCheckBox*>(QStringLiteral("online-quick-access-switch"))->isEnabled());
}

// Every text of the card shows whole in the board's narrow column: a word wider than its label, a line
// cut by the card's edge or a button narrower than its text is a clipped card.
TEST_F(QuickAccessCardTest, EveryStateFitsTheBoardsNarrowColumn)
{
    // One change to the complete inputs and whether the card is to be folded. The long texts of
    // the states differ, so each one is measured.
    struct Case {
        const char* name;
        std::function<void(OnlineQuickAccessInputs&)> set;
        bool folded;
    };
    const Case cases[] = {
        {"account", [](OnlineQuickAccessInputs& in) { in.accountMissing = true; }, false},
        {"profile", [](OnlineQuickAccessInputs& in) { in.profileRequired = true; }, false},
        {"unlinked", [](OnlineQuickAccessInputs& in) { in.linked = false; }, false},
        {"receiving", [](OnlineQuickAccessInputs&) {}, false},
        {"paused, unpublished", [](OnlineQuickAccessInputs& in) {
             in.receivingEnabled = false;
             in.published = false;
         }, false},
        {"receiving unknown", [](OnlineQuickAccessInputs& in) { in.receivingEnabled = std::nullopt; }, false},
        {"folded", [](OnlineQuickAccessInputs&) {}, true},
    };
    // The widths the card gets in the grabs at 1024 and 1600 px further down.
    for (const int width : {190, 300}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            // Set for every case before its card is built, as the previous case may have left the
            // opposite value.
            preferences->setBool(OnlineMenuQuickAccessCard::kCollapsedKey, c.folded);
            OnlineQuickAccessInputs in = operational();
            c.set(in);
            // A window of its own instead of the host, so that nothing but the fixed width decides
            // the layout.
            QWidget column;
            auto* layout = new QVBoxLayout(&column);
            // The default margins would make the card narrower than the width under test.
            layout->setContentsMargins(0, 0, 0, 0);
            auto* card = new OnlineMenuQuickAccessCard(*l10n, *preferences, in, &column);
            // At the top and with a stretch below it, the card keeps the height it asks for.
            // Stretched to the column's 600 px it would hide a height that is too small.
            layout->addWidget(card, 0, Qt::AlignTop);
            layout->addStretch(1);
            column.setFixedWidth(width);
            column.resize(width, 600);
            column.show();
            // Sizes are final only after the layout has run, so nothing is measured before this.
            settleUi();
            EXPECT_EQ(card->showsFolded(), c.folded);
            EXPECT_EQ(card->width(), width);
            const QRect inside = card->contentsRect();
            int texts = 0;
            for (QLabel* label : card->findChildren<QLabel*>()) {
                // Hidden and empty labels take no part: their geometry says nothing about what can
                // be read.
                if (!label->isVisibleTo(card) || label->text().isEmpty())
                    continue;
                // Counted so that a card without any text cannot pass by skipping the whole loop.
                ++texts;
                // A label's position is relative to its own parent, so it is mapped to the card
                // before it is compared with the card's inside.
                const QRect placed(label->mapTo(card, QPoint(0, 0)), label->size());
                EXPECT_TRUE(inside.contains(placed)) << label->text().toStdString();
                const QFontMetrics metrics = label->fontMetrics();
                // A wrapped label breaks at spaces, so it is enough that its longest word fits: a
                // word of 200 px in a label 180 px wide would be cut. The height must then hold
                // all the lines that this width leads to.
                if (label->wordWrap()) {
                    for (const QString& word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << word.toStdString();
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
                } else {
                    // Without wrapping the whole text has to fit on its one line.
                    EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
                }
            }
            EXPECT_GE(texts, 1);
            for (QPushButton* button : card->findChildren<QPushButton*>()) {
                // A button narrower than its size hint would cut its caption, and one outside the
                // card would be cut by the edge.
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
                EXPECT_TRUE(inside.contains(QRect(button->mapTo(card, QPoint(0, 0)), button->size()))) << button->text().toStdString();
            }
        }
    }
}

} // namespace
} // namespace mesavo::ui

namespace mesavo::ui {
namespace {

// Grabs every card state, the pending cards, the strip and the preview at 1024 and 1600 px into the folder
// MESAVO_ONLINE_LOOK names, to be looked at. Skipped otherwise.
TEST_F(OnlineCardsTest, LookGrabs)
{
    const QString folder = qEnvironmentVariable("MESAVO_ONLINE_LOOK");
    if (folder.isEmpty())
        GTEST_SKIP() << "MESAVO_ONLINE_LOOK names the folder for the grabs";
    Device& d = receivingDevice();
    Json awaiting = onlineOrderRecord(QStringLiteral("look-1"));
    // A second item with a long name, to see how the preview lays out several lines and a text
    // that has to wrap or shorten.
    awaiting["items"].push_back(Json{{"productId", "p2"}, {"name", "Refrigerante lata 350 ml com gelo e limão"}, {"quantity", 3},
                                     {"unitPriceCents", 650}, {"note", ""}, {"additions", Json::array()}});
    server.addOrder(awaiting);
    server.addOrder(onlineOrderRecord(QStringLiteral("look-2"), QStringLiteral("confirmed"), false));
    server.addOrder(onlineOrderRecord(QStringLiteral("look-3"), QStringLiteral("preparing")));
    // Before the sync, so that the confirmed look-2 is refused and its card shows the reason for
    // the failed import.
    d.calls.importRefusal = QStringLiteral("Abra um caixa antes de lançar o pedido online.");
    syncNow(*d.receiver);
    // Gives the strip of look-3 its warning line, so that the picture shows the strip at its
    // fullest.
    d.receiver->setPrintWarning(QStringLiteral("look-3"), QStringLiteral("Falha na impressão. Use Imprimir no menu do pedido."));
    for (const int width : {1024, 1600}) {
        // Made anew for each width. It owns everything placed on it, so the widgets of one round
        // are gone before the next.
        QWidget page;
        page.setObjectName(QStringLiteral("look-page"));
        // Bound to the object name, so that the background colours the page alone and is not
        // inherited by the cards on it.
        page.setStyleSheet(QStringLiteral("#look-page { background: #F6F3F0; }"));
        page.resize(width, 900);
        auto* column = new QVBoxLayout(&page);
        const int cardWidth = width >= 1600 ? 380 : 320;
        auto* row = new QHBoxLayout;
        for (const char* id : {"look-1", "look-2"}) {
            auto* card = new PendingOnlineOrderCard(*l10n, *d.receiver->findOrder(QString::fromLatin1(id)), *d.receiver, &page);
            card->setFixedWidth(cardWidth);
            row->addWidget(card, 0, Qt::AlignTop);
        }
        auto local = std::make_shared<GenericOrder>(QStringLiteral("l"), QStringLiteral("x"), GenericOrderType::delivery);
        local->sourceReference = QStringLiteral("online:look-3");
        auto* strip = new OnlineOrderProgress(*l10n, local, d.receiver.get(), &page);
        strip->setFixedWidth(cardWidth);
        row->addWidget(strip, 0, Qt::AlignTop);
        row->addStretch(1);
        column->addLayout(row);
        // Builds the inputs for one state. Publication follows the link, and only the receiving
        // callback is set, since nothing is pressed in this test.
        const auto inputs = [](bool account, bool profile, bool linked, std::optional<bool> receiving) {
            OnlineQuickAccessInputs in;
            in.accountMissing = account;
            in.profileRequired = profile;
            in.linked = linked;
            in.published = linked;
            in.receivingEnabled = receiving;
            in.onReceivingChanged = [](bool) {};
            return in;
        };
        // The fold is read from the preferences when a card is built. It is false for this row and
        // is set to true only before the folded card at its end.
        preferences->setBool(OnlineMenuQuickAccessCard::kCollapsedKey, false);
        auto* cards = new QHBoxLayout;
        // In order: account missing, profile required, not linked, receiving and paused.
        for (const auto& in : {inputs(true, false, false, std::nullopt), inputs(false, true, false, std::nullopt),
                               inputs(false, false, false, std::nullopt), inputs(false, false, true, true),
                               inputs(false, false, true, false)}) {
            auto* card = new OnlineMenuQuickAccessCard(*l10n, *preferences, in, &page);
            card->setFixedWidth(width >= 1600 ? 300 : 190);
            cards->addWidget(card, 0, Qt::AlignTop);
        }
        preferences->setBool(OnlineMenuQuickAccessCard::kCollapsedKey, true);
        auto* folded = new OnlineMenuQuickAccessCard(*l10n, *preferences, inputs(false, false, true, true), &page);
        folded->setFixedWidth(width >= 1600 ? 300 : 190);
        cards->addWidget(folded, 0, Qt::AlignTop);
        column->addLayout(cards);
        column->addStretch(1);
        page.show();
        settleUi();
        page.grab().save(QDir(folder).filePath(QStringLiteral("online-cards-%1.png").arg(width)));

        // The preview takes its size from the host and not from the page, so the host has to have
        // the same width before the sheet opens.
        host.resize(width, 900);
        showOnlineOrderPreview(*l10n, &host, *d.receiver, QStringLiteral("look-1"));
        QDialog* sheet = openDialog(QStringLiteral("online-preview-sheet"));
        ASSERT_NE(sheet, nullptr);
        settleUi();
        sheet->grab().save(QDir(folder).filePath(QStringLiteral("online-preview-%1.png").arg(width)));
        // Closed and deleted before the next width, or the lookup by name could find this sheet
        // again at its old size.
        sheet->close();
        settleUi();
    }
}

} // namespace
} // namespace mesavo::ui
