/*
 * Drives the order ticket's share sheet from the pressed entry to the outgoing link. A test builds
 * an order, opens the screen on it, runs shareOrder() and presses a sheet entry, after which the
 * hand-off calls the replaced opener and the link lands in a list. When that opener answers false,
 * the same press ends in the clipboard instead, and the test reads the text and the snackbar
 * message back.
 */
#include "order_ticket_screen_fixture.h"

#include "l10n/app_localizations.h"
#include "share/desktop_share_hand_off.h"

#include <QApplication>
#include <QClipboard>
#include <QUrlQuery>

namespace mesavo::ui::test {
namespace {

// Sharing through the program's hand-off with its opener replaced: links are recorded, no browser starts.
class OrderTicketShareTest : public OrderTicketScreenFixture {
protected:
    OrderTicketShareTest()
    {
        // The opener reads opens when it is called, not when it is installed, so a test can turn
        // refusal on after the fixture has been built.
        handOff->setOpener([this](const QUrl& url) {
            links.append(url);
            return opens;
        });
        scope.services.share = handOff;
    }
    QString sentText(int i) const
    {
        // An index past the end gives an empty QUrl and so an empty text, which fails the
        // comparison instead of crashing. Full decoding turns %26 and %0A back into an ampersand
        // and a line break.
        return QUrlQuery(links.value(i)).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    }
    bool sheetOpen() const { return visible(QStringLiteral("ticket-share-sheet")) != nullptr; }

    std::shared_ptr<DesktopShareHandOff> handOff = std::make_shared<DesktopShareHandOff>();
    QList<QUrl> links;
    bool opens = true;
};

TEST_F(OrderTicketShareTest, EachVersionGoesThroughTheChatLinkUnchanged)
{
    // The ampersand and the hash would end the query value or start a fragment if they went into
    // the link unescaped.
    auto order = makeOrder(GenericOrderType::delivery, QStringLiteral("Ana & Rui #2"));
    add(order, QStringLiteral("burger"));
    mesavo::test::waitOrThrow(state.updateGenericOrderItemNote(order->id, lines(order)[0],
                                                               [&] {
                                                                   auto noted = lines(order)[0];
                                                                   noted.note = QStringLiteral("sem sal & bem\npassado");
                                                                   return noted;
                                                               }()));
    open(order, true);
    for (const char* entry : {"ticket-share-short", "ticket-share-full", "ticket-share-courier"}) {
        SCOPED_TRACE(entry);
        mesavo::test::waitOrThrow(screen->shareOrder());
        ASSERT_TRUE(sheetOpen());
        press(QString::fromLatin1(entry));
        ASSERT_TRUE(waitUntil([&] { return !sheetOpen() && !links.isEmpty(); }));
    }
    // The list is not cleared between passes, so indexes 0, 1 and 2 are the short, full and
    // courier versions in the order pressed.
    ASSERT_EQ(links.size(), 3);
    for (const auto& link : links) {
        EXPECT_EQ(link.scheme(), QStringLiteral("https"));
        EXPECT_EQ(link.host(), QStringLiteral("wa.me"));
        EXPECT_EQ(link.path(), QStringLiteral("/"));
    }
    EXPECT_EQ(sentText(0), QStringLiteral("Pedido Ana & Rui #2: 1x X-Burger"));
    EXPECT_TRUE(sentText(1).contains(QStringLiteral("  - Obs: sem sal & bem\npassado\n"))) << sentText(1).toStdString();
    EXPECT_TRUE(sentText(2).startsWith(QStringLiteral("PEDIDO PARA ENTREGA\nPedido: Ana & Rui #2\n"))) << sentText(2).toStdString();
    // A raw line break must not stand in the link; the break in the note has to travel
    // percent-encoded.
    EXPECT_FALSE(links[1].toString(QUrl::FullyEncoded).contains(QLatin1Char('\n')));
}

TEST_F(OrderTicketShareTest, ARefusedOpenerCopiesAndCopyPutsTheFullText)
{
    auto order = makeOrder(GenericOrderType::mesa, QStringLiteral("3"));
    add(order, QStringLiteral("burger"));
    open(order, false);
    opens = false;
    mesavo::test::waitOrThrow(screen->shareOrder());
    press(QStringLiteral("ticket-share-short"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Pedido 3: 1x X-Burger"));
    EXPECT_EQ(snackbar(), l10n->uiNaoFoiPossivelAbrirWhatsAppTextoCopiado());
    EXPECT_TRUE(waitUntil([&] { return !sheetOpen(); }));

    mesavo::test::waitOrThrow(screen->shareOrder());
    // A table order offers no courier version, unlike the delivery order of the test above.
    EXPECT_FALSE(visible(QStringLiteral("ticket-share-courier")));
    // The opener still refuses here, yet the message is the plain copied one.
    press(QStringLiteral("ticket-share-copy"));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Pedido 3\nStatus: Aberto\nTipo: Mesa\n")));
    EXPECT_EQ(snackbar(), l10n->uiTextoCopiado());
    EXPECT_TRUE(waitUntil([&] { return !sheetOpen(); }));

    // An order without lines gets a message and no sheet.
    auto empty = makeOrder(GenericOrderType::mesa, QStringLiteral("4"));
    open(empty, false);
    mesavo::test::waitOrThrow(screen->shareOrder());
    EXPECT_EQ(snackbar(), l10n->uiNaoHaItensCompartilhar());
    EXPECT_FALSE(sheetOpen());
}

} // namespace
} // namespace mesavo::ui::test
