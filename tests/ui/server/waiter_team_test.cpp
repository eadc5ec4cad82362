/*
 * Checks the waiters' team sheet, its status card and the payments switch against a running host
 * and real terminals. The tests act through the widgets, then compare what the screen shows with
 * the service, the stored values and the recorded analytics events. State reaches the widgets
 * through the event loop, so most checks wait for a condition and do not read it at once. The
 * sheet and the card both hang under the fixture's root window and share its context.
 */
#include "server/garcom_mode_section.h"
#include "server/waiter_team_setup_sheet.h"
#include "server/waiter_team_status_card.h"

#include "kit/animations.h"
#include "ui/server/lan_admin_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace mesavo::test {
namespace {

class WaiterTeamTest : public LanAdminFixture {
protected:
    // The sheet deletes itself when closed, so a caller must not touch the pointer after closing
    // it; a test that closes it midway watches it through a QPointer.
    ui::WaiterTeamSetupSheet* openSheet(QSize window = {1100, 800})
    {
        root.resize(window);
        root.show();
        auto* sheet = new ui::WaiterTeamSetupSheet(*scope, context, &root);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        settle();
        return sheet;
    }
    QString subtitle(ui::WaiterTeamSetupSheet* sheet) { return find<QLabel>(sheet, QStringLiteral("waiter-team-subtitle"))->text(); }
    // A tap on the card runs the callback, which only counts, so a test can tell a tap from a drag
    // by the number in opened.
    ui::WaiterTeamStatusCard* makeCard()
    {
        auto* card = new ui::WaiterTeamStatusCard(*scope, context, [this] { ++opened; }, &root);
        card->resize(600, 64);
        root.show();
        card->show();
        return card;
    }
    TrustedDevice trusted(const QString& id)
    {
        TrustedDevice d;
        d.deviceId = id;
        d.name = QStringLiteral("Celular ") + id;
        d.ipAddress = QStringLiteral("127.0.0.1");
        d.lastApprovedAt = Clock::now();
        return d;
    }
    int opened = 0;
};

// Follows one evening's start in order: a sheet closed without starting, a start with a PIN, then
// a waiter who asks and is approved. The event list grows over both sheets, so its order covers
// the whole path.
TEST_F(WaiterTeamTest, StartWithPlatformServicesEventsInOrderAndPinOnClickOnly)
{
    auto* sheet = openSheet();
    EXPECT_EQ(subtitle(sheet), l10n->waiterTeamConfigureSubtitle());
    // With the host stopped there is no list of clients, while the trusted devices are already
    // offered.
    EXPECT_EQ(find<QWidget>(sheet, QStringLiteral("lan-clients-section")), nullptr);
    EXPECT_NE(find<QWidget>(sheet, QStringLiteral("lan-trusted-section")), nullptr);
    EXPECT_EQ(analytics->events, QStringList{QStringLiteral("waiter_module_viewed")});

    // Typed and closed: nothing stored.
    auto* pin = find<QLineEdit>(sheet, QStringLiteral("waiter-team-pin"));
    EXPECT_EQ(pin->maxLength(), 6);
    pin->setText(QStringLiteral(" 77 "));
    QPointer<ui::WaiterTeamSetupSheet> closing(sheet);
    find<QPushButton>(sheet, QStringLiteral("waiter-team-close"))->click();
    settle();
    // The guarded pointer turns null once the closed sheet is deleted.
    EXPECT_FALSE(closing);
    // Counts the writes and not the value, so storing the same text again would be caught too.
    EXPECT_EQ(pins->writes, 0);

    sheet = openSheet();
    pin = find<QLineEdit>(sheet, QStringLiteral("waiter-team-pin"));
    pin->setText(QStringLiteral(" 4321 "));
    find<QPushButton>(sheet, QStringLiteral("waiter-team-toggle"))->click();
    // Asserted, because the PIN, the notification and the waiter below all depend on a running
    // host.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().status() == lan::GarcomHostStatus::running; }, 3000));
    // The blanks typed around the PIN are cut before it is stored, and the waiter below gets in
    // with the bare 4321.
    EXPECT_EQ(pins->stored, QStringLiteral("4321"));
    EXPECT_TRUE(service().platformServicesEnabled());
    EXPECT_TRUE(keepAwake->held());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier->shown.isEmpty(); }, 2000));
    // Two sheets were opened, so two views come before the setup and the server start: four events
    // in all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return analytics->events.size() == 4; }, 2000));
    EXPECT_EQ(analytics->events, (QStringList{QStringLiteral("waiter_module_viewed"), QStringLiteral("waiter_module_viewed"),
                                              QStringLiteral("waiter_setup_started"), QStringLiteral("waiter_server_started")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return subtitle(sheet) == l10n->waiterTeamNetworkWaitingSubtitle(); }, 2000));

    // A waiter asks, the sheet approves it.
    auto& ana = makeTerminal(QStringLiteral("dev-ana"));
    ASSERT_TRUE(connectTerminal(ana, QStringLiteral("Ana"), QStringLiteral("4321")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return subtitle(sheet) == l10n->waiterTeamPendingTitle(1); }, 2000));
    const QString id = service().getClients().first().id;
    // The button carries the client's id in its name and appears only after the list has caught
    // up, hence the wait.
    auto* approve = waitFind<QPushButton>(sheet, QStringLiteral("lan-client-approve-") + id);
    ASSERT_NE(approve, nullptr);
    approve->click();
    EXPECT_TRUE(waitClientStatusConnected(*ana.client));
    EXPECT_TRUE(QTest::qWaitFor([&] { return subtitle(sheet) == l10n->waiterTeamConnectedOneTitle(); }, 2000));
    // Looks at the last event alone, as the four before it were compared above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return analytics->events.endsWith(QStringLiteral("waiter_connected")); }, 2000));
    sheet->close();
}

// An unreadable store must not be taken for an empty one. If the start went on with the empty
// field and saved it, the PIN 1357 would be lost.
TEST_F(WaiterTeamTest, UnreadablePinStoreStartsNothingAndErasesNothing)
{
    pins->stored = QStringLiteral("1357");
    // Set before the sheet opens, since the sheet reads the store to fill its field.
    pins->failRead = true; // the keyring is locked: the field opens empty
    auto* sheet = openSheet();
    EXPECT_TRUE(find<QLineEdit>(sheet, QStringLiteral("waiter-team-pin"))->text().isEmpty());
    find<QPushButton>(sheet, QStringLiteral("waiter-team-toggle"))->click();
    EXPECT_TRUE(waitSnackbar(l10n->lanHostPinUnreadable()));
    EXPECT_EQ(service().status(), lan::GarcomHostStatus::error);
    // The error status alone would not prove it: the port must be closed as well.
    EXPECT_FALSE(service().isListening());
    EXPECT_EQ(pins->writes, 0);
    EXPECT_EQ(pins->stored, QStringLiteral("1357"));
    EXPECT_FALSE(analytics->events.contains(QStringLiteral("waiter_server_started")));
    sheet->close();
}

// Tries the two widths on either side of the breakpoint, measured on the body and not on the
// sheet.
TEST_F(WaiterTeamTest, CardsSideBySideFrom760)
{
    auto* sheet = openSheet();
    // The body is the sheet's width less its 48 of margins.
    for (int body : {759, 760}) {
        const int extra = sheet->width() - sheet->bodyWidth();
        sheet->resize(body + extra, 600);
        settle();
        // Without this, a sheet held to some minimum or maximum width would make the layout checks
        // below test another width.
        ASSERT_EQ(sheet->bodyWidth(), body);
        auto* control = find<QWidget>(sheet, QStringLiteral("waiter-team-control"));
        auto* steps = find<QWidget>(sheet, QStringLiteral("waiter-team-steps"));
        EXPECT_EQ(sheet->sideBySide(), body == 760);
        // Cards in one row share their top edge, while stacked ones differ, so this checks the
        // real layout and not just the sheet's own answer.
        EXPECT_EQ(control->y() == steps->y(), body == 760) << body;
    }
    sheet->close();
}

// Checks the card's wording as a plain function of the host's status and three counts, without a
// card or a running host.
TEST_F(WaiterTeamTest, CardCopiesFollowTheHost)
{
    struct Case {
        lan::GarcomHostStatus status;
        int approved;
        int pending;
        int trusted;
        ui::WaiterTeamCardCopy::Kind kind;
        QString title;
    };
    using K = ui::WaiterTeamCardCopy::Kind;
    using S = lan::GarcomHostStatus;
    // A pending request wins over connected waiters: 1 approved and 1 pending gives the pending
    // title. While running, the trusted count does not change the outcome in these rows. When
    // stopped or in error it decides: 2 trusted devices give off, 0 give the invitation to
    // discover.
    const Case cases[] = {
        {S::stopped, 0, 0, 0, K::discover, QStringLiteral("Atenda com os celulares da equipe")},
        {S::running, 0, 2, 0, K::pending, QStringLiteral("2 aguardando aprovação")},
        {S::running, 1, 1, 3, K::pending, QStringLiteral("1 aguardando aprovação")},
        {S::running, 0, 0, 0, K::waiting, QStringLiteral("Aguardando garçom")},
        {S::running, 1, 0, 1, K::online, QStringLiteral("1 garçom conectado")},
        {S::running, 3, 0, 1, K::online, QStringLiteral("3 garçons conectados")},
        {S::stopped, 0, 0, 2, K::off, QStringLiteral("Rede de garçons desligada")},
        {S::error, 0, 0, 2, K::off, QStringLiteral("Rede de garçons desligada")},
        {S::error, 0, 0, 0, K::discover, QStringLiteral("Atenda com os celulares da equipe")},
    };
    for (const auto& c : cases) {
        const auto copy = ui::WaiterTeamCardCopy::of(*l10n, c.status, c.approved, c.pending, c.trusted);
        EXPECT_EQ(copy.kind, c.kind) << c.title.toStdString();
        EXPECT_EQ(copy.title, c.title);
    }
    EXPECT_EQ(ui::WaiterTeamCardCopy::of(*l10n, S::stopped, 0, 0, 0).color, QColor(0xB9, 0x4C, 0x2D));
}

// The fold that is shown and the fold that is stored can differ. A pending request unfolds the
// card for as long as it lasts, and the stored choice comes back by itself afterwards.
TEST_F(WaiterTeamTest, CardUnfoldsForAttentionAndKeepsItsFoldAcrossARestart)
{
    ui::animations::setEnabled(false);
    auto* card = makeCard();
    EXPECT_EQ(card->copy().kind, ui::WaiterTeamCardCopy::Kind::discover);
    // Tapping opens the team and records the view.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(analytics->events, QStringList{QStringLiteral("waiter_module_viewed")});

    find<QPushButton>(card, QStringLiteral("waiter-team-card-collapse"))->click();
    EXPECT_TRUE(card->shownCollapsed());
    // The choice is in the store as soon as the button is clicked, so it outlives the card deleted
    // next.
    EXPECT_EQ(store.getBool(QString::fromLatin1(ui::kWaiterTeamCardCollapsedKey)), true);
    delete card;

    card = makeCard(); // a restart reads the fold back
    EXPECT_TRUE(card->shownCollapsed());
    QCoro::waitFor(service().start(0, true));
    auto& ana = makeTerminal(QStringLiteral("dev-ana"));
    ASSERT_TRUE(connectTerminal(ana, QStringLiteral("Ana")));
    // Asserted first, as the fold checks below mean something only once the card shows the
    // request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->copy().kind == ui::WaiterTeamCardCopy::Kind::pending; }, 2000));
    EXPECT_FALSE(card->shownCollapsed());
    // No fold button while a request waits, so it can't be tucked away.
    EXPECT_FALSE(find<QPushButton>(card, QStringLiteral("waiter-team-card-collapse"))->isVisible());
    mesavo::test::waitOrThrow(service().approveClient(service().getClients().first().id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->copy().kind == ui::WaiterTeamCardCopy::Kind::online; }, 2000));
    // Nobody folded it again: approval ended the exception and the stored true applies, which
    // shows that the unfolding did not overwrite it.
    EXPECT_TRUE(card->shownCollapsed());
    EXPECT_EQ(card->copy().title, QStringLiteral("1 garçom conectado"));

    // Tapping the chip unfolds it.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_FALSE(card->shownCollapsed());
    // Unlike the unfolding for a request, a tap is the user's choice and is stored.
    EXPECT_EQ(store.getBool(QString::fromLatin1(ui::kWaiterTeamCardCollapsedKey)), false);
    ui::animations::setEnabled(true);
}

// The fold depends on the speed at release, not on the distance. These drags place the limit
// between 200 and 300 px/s in both directions.
TEST_F(WaiterTeamTest, FlingsFoldOnlyPastTheirSpeed)
{
    ui::animations::setEnabled(false);
    auto* card = makeCard();
    // A drag whose last 100 ms go up by `dy` pixels.
    auto drag = [&](double dy) {
        // A made-up clock in milliseconds, so the speed does not depend on how fast the test runs.
        quint64 t = 1000;
        auto send = [&](QEvent::Type type, double y) {
            // As Qt reports it, a move names no button of its own but holds the left one down, and
            // a release leaves none held.
            QMouseEvent e(type, QPointF(100, y), card->mapToGlobal(QPointF(100, y)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            e.setTimestamp(t);
            QApplication::sendEvent(card, &e);
        };
        send(QEvent::MouseButtonPress, 60);
        // A slow start that falls out of the window, then 100 ms at the speed.
        t += 400;
        send(QEvent::MouseMove, 50);
        for (int i = 1; i <= 10; ++i) {
            t += 10;
            // Ten even steps of 10 ms: with dy at -30, the fifth is at 35 and the last at 20.
            send(QEvent::MouseMove, 50 + dy * i / 10);
        }
        send(QEvent::MouseButtonRelease, 50 + dy);
    };
    drag(-20); // -200 px/s
    EXPECT_FALSE(card->shownCollapsed());
    // The drag was too slow to fold the card, yet it must not count as a tap either.
    EXPECT_EQ(opened, 0);
    // Over the whole gesture this is 40 px in 500 ms, just 80 px/s. It folds only if the speed is
    // taken from the last stretch.
    drag(-30); // -300 px/s
    EXPECT_TRUE(card->shownCollapsed());
    drag(20); // +200: stays folded
    EXPECT_TRUE(card->shownCollapsed());
    drag(30);
    EXPECT_FALSE(card->shownCollapsed());
    ui::animations::setEnabled(true);
}

// Follows the switch all the way: from the checkbox to the state and the store, and over the
// network into the menu a connected waiter holds.
TEST_F(WaiterTeamTest, PaymentsSwitchOffReachesAConnectedWaiter)
{
    auto* section = new ui::GarcomModeSection(*scope, &root);
    root.show();
    section->show();
    auto* box = find<QCheckBox>(section, QStringLiteral("garcom-mode-payments-switch"));
    EXPECT_TRUE(box->isChecked()); // never set: on

    QCoro::waitFor(service().start(0, true));
    auto& ana = makeTerminal(QStringLiteral("dev-ana"));
    ASSERT_TRUE(connectTerminal(ana, QStringLiteral("Ana")));
    mesavo::test::waitOrThrow(service().approveClient(service().getClients().first().id));
    ASSERT_TRUE(waitClientStatusConnected(*ana.client));
    // Three outcomes: no value while there is no menu or the key is not in it, otherwise the flag
    // the terminal received.
    auto flag = [&]() -> std::optional<bool> {
        const auto menu = ana.client->cachedMenu();
        if (!menu)
            return std::nullopt;
        std::optional<bool> found;
        // Searches the whole tree, so the test does not depend on where the menu keeps the flag. A
        // std::function, because a plain lambda can't call itself by name.
        std::function<void(const Json&)> walk = [&](const Json& j) {
            if (j.is_object())
                for (auto it = j.begin(); it != j.end(); ++it) {
                    if (it.key() == "waiterPaymentsEnabled" && it->is_boolean())
                        found = it->get<bool>();
                    walk(*it);
                }
            else if (j.is_array())
                for (const auto& e : j)
                    walk(e);
        };
        walk(*menu);
        return found;
    };
    // Seeing true first proves that the later false comes from the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flag() == true; }, 3000));
    box->click();
    // An empty optional is not equal to false, so a missing menu or key can't pass for a switch
    // turned off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return flag() == false; }, 3000));
    EXPECT_FALSE(state->waiterPaymentsEnabled());
    EXPECT_EQ(store.getBool(QStringLiteral("waiter_payments_enabled_v1")), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->isChecked(); }, 1000));
}

} // namespace
} // namespace mesavo::test
