// Walks the online ordering screens in one interface language, linked to the loopback fake of the service,
// and lists every text shown that belongs to another: the menu page in each of its states, every step of the
// setup wizard, the receiving and hours page with its dialogs and the closed banner, and the board's online
// cards and preview for orders of each status. The store's and the customers' data use words of no language.

#include "foreign_text_finder.h"
#include "shown_texts.h"

#include "core/online/online_orders_fixture.h"

#include "kit/animations.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations_lookup.h"
#include "models/localization_preferences.h"
#include "online/online_menu_quick_access_card.h"
#include "online/online_menu_screen.h"
#include "online/online_menu_setup_wizard.h"
#include "online/online_order_cards.h"
#include "online/online_orders_runtime.h"
#include "online/online_orders_screen.h"
#include "state/app_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>

#include <map>

namespace mesavo::ui::test {
namespace {

using Json = nlohmann::ordered_json;
using mesavo::test::waitForOnline;
using mesavo::test::waitOrThrow;

// Goes into walkStore both as the store's name and as its profile name. walk puts it to the finder
// first, together with the customer and product names, so that none of them can be reported later.
constexpr const char* kStoreName = "Zunbak";
constexpr const char* kCustomer = "Oxana Vrelk";
// The position matters as well as the name: walkBoardCards makes the even ones deliveries and the
// odd ones pickups. out_for_delivery stands at 4 and so belongs to a delivery; a status inserted
// before it would turn it into a pickup.
const QStringList kStatuses{QStringLiteral("awaiting_confirmation"), QStringLiteral("confirmed"), QStringLiteral("preparing"),
                            QStringLiteral("ready"),  QStringLiteral("out_for_delivery"), QStringLiteral("completed"),
                            QStringLiteral("rejected"), QStringLiteral("cancelled"), QStringLiteral("expired")};

// The store as the fake service returns it. The id is part of the draft key that walkWizard
// writes, so the two must change together.
Json walkStore(bool published, bool setUp)
{
    Json store{{"id", "store-1"}, {"name", kStoreName}, {"slug", "zunbak"}, {"published", published}, {"catalogVersion", 0},
               {"profile", {{"name", kStoreName}, {"phone", "11 3333-4444"}, {"address", "Kolvex 10"}}}};
    // The field is left out altogether for a store not set up, which is how walkWizard gets the
    // setup view instead of the main one.
    if (setUp)
        store["setupVersion"] = 1;
    return store;
}

// One order with one item, an addition and a note, so that a card or preview has each of these to
// show. The delivery flag also changes the payment method, pix or card, which brings both labels
// into the walk. Amounts are in cents: 3000 is 30.00. Json::array is spelled out because a bare
// brace list leaves nlohmann to decide from its contents between an object and an array.
Json walkOrder(const QString& id, const QString& status, bool delivery)
{
    return Json{{"id", id.toStdString()},
                {"version", 1},
                {"status", status.toStdString()},
                {"modality", delivery ? "delivery" : "pickup"},
                {"customer", {{"name", kCustomer}, {"phone", "11 98888-7777"}, {"address", "Kolvex 12"}}},
                {"deliveryFeeCents", 500},
                {"totalCents", 3500},
                {"paymentMethod", delivery ? "pix" : "card"},
                {"createdAt", "2026-12-16T08:00:00Z"},
                {"items", Json::array({Json{{"productId", "p1"},
                                            {"name", "Trimzo"},
                                            {"quantity", 1},
                                            {"unitPriceCents", 3000},
                                            {"note", "vrix"},
                                            {"additions", Json::array({Json{{"productId", "a1"}, {"name", "Qapzul"}, {"quantity", 2},
                                                                            {"unitPriceCents", 250}}})}}})}};
}

// The server, account and functions come from OnlineOrdersFixture; this class adds a state in the
// chosen language and one host window. One page at a time lives in that window, held by page, and
// look reads the host together with every other visible window. The walk parts follow one another
// on the same state and server, so each starts from what the one before it left.
class OnlineWalk : public mesavo::test::OnlineOrdersFixture {
protected:
    void SetUp() override
    {
        // The base comes first because it provides functions, whose timeout is set just below.
        OnlineOrdersFixture::SetUp();
        animations::setEnabled(false);
        // An account link that gets no answer says so at once.
        functions->setTimeout(std::chrono::milliseconds(400));
        host.resize(1100, 800);
        SnackbarHost::install(&host);
        // Has to be visible before any step: a page inside a hidden window is not visible either,
        // and named passes over whatever is not shown.
        host.show();
    }
    void TearDown() override
    {
        closeWindows();
        // page is a QPointer, so it is null once its widget is gone, and deleting null does
        // nothing. The page goes before the state it was built on, with a settle between them for
        // deletions still waiting.
        delete page.data();
        settle(30);
        // The state is null when the test ended before makeState. Otherwise it is disposed of and
        // released before the base fixture takes down the server its runtime talks to.
        if (state)
            state->dispose();
        state.reset();
        // The language code is kept for the whole process, so it is cleared here and the next test
        // does not begin in this one's language.
        LocalizationPreferences::setCurrentLocaleCode(std::nullopt);
        animations::setEnabled(true);
        OnlineOrdersFixture::TearDown();
    }

    static void settle(int ms = 30)
    {
        // The condition is never met, so the wait runs for its full time and lets the work under
        // way go on. Deferred deletions are sent by hand afterwards, since no event loop is
        // returned to that would carry them out.
        waitForOnline([] { return false; }, ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A state in the language whose runtime talks to the fake, the public menu under a name of no language.
    void makeState(const QString& language)
    {
        folder = data.filePath(QStringLiteral("device"));
        // SQLite creates a missing database file but not a missing folder, so the folder has to
        // exist before the store opens.
        QDir().mkpath(folder);
        prefs = std::make_unique<PreferenceStore>(QDir(folder).filePath(QStringLiteral("prefs.sqlite")));
        AppStatePorts ports;
        // The state calls this factory later and not here, so it captures this and hands out
        // pointers to members. The account, deviceSecrets, prefs and functions must all live as
        // long as the state does.
        ports.onlineOrders = online::onlineOrdersRuntimeFactory([this](AppState&) {
            online::OnlineOrdersRuntimeDeps deps;
            deps.config = receiverConfig(folder);
            deps.config.publicMenuBaseUrl = QStringLiteral("https://vorlik.zq/");
            deps.config.retryUnit = std::chrono::milliseconds(1000); // a pending copy waits while it is looked at
            deps.account = &account;
            deps.secrets = &deviceSecrets;
            deps.preferences = prefs.get();
            deps.functions = functions.get();
            return deps;
        });
        state = std::make_unique<AppState>(*prefs, ports);
        waitOrThrow(state->initialize());
        // Before the runtime exists, so its first statuses are in the language too.
        waitOrThrow(state->setAppLocaleCode(language));
        // Needed beside the state's own language because walkBoardCards builds cards directly and
        // has to give them the localizations.
        l10n = lookupAppLocalizations(AppLocale::fromName(language));
    }
    // Both shortcuts fetch the runtime from the state at each call and dereference it, so
    // makeState must have run to its end before either is used.
    online::OnlineOrdersRuntime& runtime() { return *online::onlineRuntimeOf(*state); }
    online::OnlineMenuService& menu() { return runtime().menuService(); }

    // Replaces the current page by the menu screen and returns once the service is idle. The
    // pointer belongs to the host window and is good only until the next openMenu or openOrders,
    // which deletes the page.
    OnlineMenuScreen* openMenu()
    {
        delete page.data();
        OnlinePageHost pageHost;
        // The page hands its content widget over with this call. Nothing here shows it, so it is
        // deleted at once, or it would leak. The co_return makes each of these callbacks a task
        // that ends immediately.
        pageHost.pushPage = [](QWidget*, QString, QWidget* content) -> QCoro::Task<> {
            delete content;
            co_return;
        };
        pageHost.openCompanyAccount = [](QWidget*) -> QCoro::Task<> { co_return; };
        pageHost.openBusiness = [](QWidget*) -> QCoro::Task<> { co_return; };
        auto* menuPage = new OnlineMenuScreen(*state, *prefs, pageHost, &host);
        menuPage->resize(host.size());
        menuPage->show();
        page = menuPage;
        waitOrThrow(runtime().initialize());
        // A pause before asking whether the menu is busy: work that has not started yet would look
        // like work already finished, and the wait would end too soon.
        settle(100);
        EXPECT_TRUE(waitForOnline([&] { return !menu().busy(); }));
        settle();
        return menuPage;
    }
    // Replaces the current page by the receiving page and waits until it has loaded. A page got
    // from an earlier call is deleted here and must not be used afterwards.
    OnlineOrdersScreen* openOrders()
    {
        delete page.data();
        auto* ordersPage = new OnlineOrdersScreen(*state, *prefs, &host);
        ordersPage->resize(host.size());
        ordersPage->show();
        page = ordersPage;
        EXPECT_TRUE(waitForOnline([&] { return !ordersPage->loading(); }));
        // There is no receiver until an account is linked, as at the first look of the walk, and
        // then there is nothing to wait for. With one, the form must have been filled from it, or
        // the page would be read with its fields still empty.
        if (runtime().receiver())
            EXPECT_TRUE(waitForOnline([&] { return ordersPage->form().filled && !runtime().receiver()->busy(); }));
        settle();
        return ordersPage;
    }

    // Finds a visible widget by object name in any visible window, so a dialog's buttons are
    // reached the same way as the page's. Object names are not translated, which lets the same
    // steps run in all four languages. The result is null when nothing shown has that name and
    // type.
    template <typename T = QWidget>
    static T* named(const QString& name)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            // findChildren does not include the window it starts from, and a dialog looked for by
            // name is itself a window, so its own name is compared first.
            if (top->objectName() == name)
                if (auto* hit = qobject_cast<T*>(top))
                    return hit;
            for (T* hit : top->findChildren<T*>(name))
                if (hit->isVisible())
                    return hit;
        }
        return nullptr;
    }
    // ASSERT leaves only this function: a button that is not shown fails the test, while the
    // calling walk goes on with its next step.
    static void press(const QString& name)
    {
        settle(1);
        auto* button = named<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString() << " not shown";
        button->click();
        settle();
    }
    // Asks again for up to two seconds, because a dialog may open only after a task has run. found
    // is set anew at each attempt, so it is null when the time runs out, and the callers then pass
    // over the steps inside the dialog.
    static QDialog* dialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitForOnline([&] {
            found = named<QDialog>(name);
            return found != nullptr;
        }, 2000);
        return found;
    }
    // All visible windows apart from the host, whose texts look reads separately.
    QList<QWidget*> windows() const
    {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &host)
                out.append(w);
        return out;
    }
    void closeWindows()
    {
        // Closing one window may bring up another, so the list is taken again each round, four
        // times at most. Rejecting a dialog answers it with a cancel, so a confirmation that was
        // only looked at changes nothing on the server.
        for (int round = 0; round < 4; ++round) {
            const QList<QWidget*> open = windows();
            if (open.isEmpty())
                return;
            for (QWidget* w : open) {
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                else
                    w->close();
            }
            settle();
        }
    }

    // Records the texts of another language that the page and every window over it show.
    void look(const QString& place)
    {
        settle(60);
        QList<ShownText> texts = shownTexts(&host);
        for (QWidget* w : windows())
            texts.append(shownTexts(w));
        // Texts are kept place by place, so one that stays on screen through several steps is
        // reported under each of them.
        for (const ShownText& t : texts)
            offences.check(*finder, place, t.text, t.where);
        ++places;
    }

    // Takes the menu page through its views in the order an owner meets them. The same page object
    // is kept throughout, and only the account and the server's answers change under it, so the
    // steps cannot be reordered freely.
    void walkMenu()
    {
        // Not signed in.
        server.setStore(walkStore(true, true));
        OnlineMenuScreen* menuPage = openMenu();
        EXPECT_EQ(menuPage->shownView(), QStringLiteral("sign-in"));
        look(QStringLiteral("menu / sign in"));

        // Signed in, the business data missing.
        account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
        // The scripted 403 with this status in its body stands for an account whose business data
        // is missing, which the page shows as its profile view.
        server.script(QStringLiteral("open-cardapio-account"),
                      mesavo::test::FakeOnlineScript{403, QString(), QByteArray(R"({"status":"BUSINESS_PROFILE_REQUIRED"})")});
        waitOrThrow(menu().openAccount());
        settle();
        EXPECT_EQ(menuPage->shownView(), QStringLiteral("profile"));
        look(QStringLiteral("menu / profile"));

        // The account gives no answer.
        server.clearScripts();
        // A script that hangs leaves the request open, so it ends by the 400 ms timeout from
        // SetUp. With a longer timeout this step would take that much longer.
        mesavo::test::FakeOnlineScript silent;
        silent.hang = true;
        server.script(QStringLiteral("open-cardapio-account"), silent);
        waitOrThrow(menu().openAccount());
        settle();
        EXPECT_EQ(menuPage->shownView(), QStringLiteral("link-retry"));
        look(QStringLiteral("menu / link retry"));

        // Linked and published, then the link dialog, the confirmations and a pending copy.
        server.clearScripts();
        waitOrThrow(menu().openAccount());
        settle();
        // An ASSERT and not an EXPECT, because all the buttons pressed below belong to the main
        // view.
        ASSERT_EQ(menuPage->shownView(), QStringLiteral("main"));
        look(QStringLiteral("menu / published"));
        press(QStringLiteral("online-menu-copy"));
        look(QStringLiteral("menu / link copied"));
        press(QStringLiteral("online-menu-change-link"));
        if (QDialog* link = dialog(QStringLiteral("online-link-dialog"))) {
            // The short address is sent on with Continue before the look, so the dialog is read
            // together with its answer to it.
            link->findChild<QLineEdit*>(QStringLiteral("online-link-field"))->setText(QStringLiteral("zq"));
            link->findChild<QPushButton*>(QStringLiteral("online-link-continue"))->click();
            look(QStringLiteral("menu / link dialog"));
        }
        closeWindows();
        // Both confirmations are looked at and then cancelled, so the store is still published for
        // the steps that follow.
        for (const char* button : {"online-menu-publish", "online-menu-unpublish"}) {
            press(QString::fromLatin1(button));
            look(QStringLiteral("menu / confirm ") + QString::fromLatin1(button));
            closeWindows();
        }
        // With the catalogue sync answering 503, the confirmed publication cannot finish and stays
        // as a pending copy. The script remains in force until clearScripts below.
        server.script(QStringLiteral("sync/catalog"), mesavo::test::FakeOnlineScript{503, QStringLiteral("UNAVAILABLE")});
        press(QStringLiteral("online-menu-publish"));
        if (QDialog* ask = dialog(QStringLiteral("confirm-dialog")))
            ask->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
        // Waits for both conditions: pending alone could hold while the attempt is still running,
        // and the page would be read in its busy state.
        EXPECT_TRUE(waitForOnline([&] { return menu().pending() && !menu().busy(); }));
        look(QStringLiteral("menu / pending copy"));
        press(QStringLiteral("online-menu-discard"));
        look(QStringLiteral("menu / confirm discard"));
        if (QDialog* ask = dialog(QStringLiteral("confirm-dialog")))
            ask->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
        EXPECT_TRUE(waitForOnline([&] { return !menu().pending() && !menu().busy(); }));
        // The service has to answer normally again before the unpublishing, which this time is
        // confirmed and must go through.
        server.clearScripts();
        press(QStringLiteral("online-menu-unpublish"));
        if (QDialog* ask = dialog(QStringLiteral("confirm-dialog")))
            ask->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm"))->click();
        EXPECT_TRUE(waitForOnline([&] { return !menu().busy(); }));
        look(QStringLiteral("menu / not published"));
    }

    void walkWizard()
    {
        // A store still to be set up, delivering by route, as a draft left it.
        server.setStore(walkStore(false, false));
        // The key ends with the store's id from walkStore, and the draft must be there before
        // openMenu, since the wizard starts from it. Route pricing in the draft is what brings the
        // address validation into the steps.
        prefs->setString(QStringLiteral("online_setup_draft_store-1"),
                         QStringLiteral(R"({"slug":"zunbak","delivery":true,"routePricing":true,"address":"Kolvex 10"})"));
        OnlineMenuScreen* menuPage = openMenu();
        ASSERT_EQ(menuPage->shownView(), QStringLiteral("setup"));
        auto* wizard = menuPage->findChild<OnlineMenuSetupWizard*>();
        ASSERT_NE(wizard, nullptr);
        // The address taken from the draft is checked when the wizard opens. The steps begin only
        // after the answer, so the first look does not catch the check under way.
        ASSERT_TRUE(waitForOnline([&] { return !wizard->slugChecking(); }));
        for (int step = 0; step < online::OnlineSetupForm::kSteps; ++step) {
            settle();
            // form().step counts from zero and the place from one: step 0 is recorded as "wizard /
            // step 1".
            EXPECT_EQ(wizard->form().step, step);
            look(QStringLiteral("wizard / step ") + QString::number(step + 1));
            // The second step holds the address. It is looked at before and after the validation,
            // because the result brings texts of its own.
            if (step == 1) {
                press(QStringLiteral("online-wizard-validate-address"));
                EXPECT_TRUE(waitForOnline([&] { return wizard->form().validatedAddress.has_value(); }));
                look(QStringLiteral("wizard / address validated"));
            }
            if (step + 1 < online::OnlineSetupForm::kSteps) {
                press(QStringLiteral("online-wizard-next"));
                // The outcome is not tested here: if the wizard stays where it is, the step
                // expectation of the next round fails and gives both numbers. The last step has no
                // Next, and the publication below starts from it.
                waitForOnline([&] { return wizard->form().step == step + 1; });
            }
        }
        // The address taken meanwhile, then the publication.
        server.takeSlug(QStringLiteral("zunbak"));
        press(QStringLiteral("online-wizard-publish"));
        // The message is part of the condition, so the look comes after the refusal is shown and
        // not merely after the attempt has ended.
        EXPECT_TRUE(waitForOnline([&] { return !wizard->publishing() && wizard->message(); }));
        look(QStringLiteral("wizard / address taken"));
        // A missing field.
        press(QStringLiteral("online-wizard-back"));
        press(QStringLiteral("online-wizard-back"));
        press(QStringLiteral("online-wizard-back"));
        press(QStringLiteral("online-wizard-back"));
        // The four steps back must lead from the last step to the one with this field, so a change
        // of kSteps changes their number too. Selecting all first makes the inserted letters
        // replace the old address instead of joining it.
        if (auto* slug = named<QLineEdit>(QStringLiteral("online-wizard-slug"))) {
            slug->selectAll();
            slug->insert(QStringLiteral("zq")); // as typed
        }
        press(QStringLiteral("online-wizard-next"));
        look(QStringLiteral("wizard / fields missing"));
    }

    void walkOrdersSettings()
    {
        // Puts the account and the store back into a linked, published state after the wizard's
        // unfinished store. The receiver exists only once the account is linked, and everything
        // below dereferences it, hence the ASSERT.
        account.user = online::CompanyAccountUser{QStringLiteral("owner-1")};
        server.setStore(walkStore(true, true));
        waitOrThrow(menu().openAccount());
        ASSERT_TRUE(waitForOnline([&] { return runtime().receiver() != nullptr; }));
        OnlineOrdersScreen* ordersPage = openOrders();
        look(QStringLiteral("receiving / linked"));

        press(QStringLiteral("online-orders-enable"));
        EXPECT_TRUE(waitForOnline([&] { return !runtime().receiver()->busy(); }));
        look(QStringLiteral("receiving / enabled"));

        // The pause dialog, with its own duration.
        press(QStringLiteral("online-orders-close-now"));
        if (QDialog* ask = dialog(QStringLiteral("online-closure-dialog"))) {
            auto* duration = ask->findChild<QComboBox*>(QStringLiteral("online-closure-duration"));
            // The entry is found by its stored value and not by its text, which differs from
            // language to language. The dialog is then confirmed with its fields untouched, and
            // the look after it reads the answer.
            duration->setCurrentIndex(duration->findData(online::kOnlineCustomClosure));
            look(QStringLiteral("receiving / pause dialog"));
            ask->findChild<QPushButton*>(QStringLiteral("online-closure-confirm"))->click();
            look(QStringLiteral("receiving / pause refused"));
        }
        closeWindows();

        // The schedule: a weekday opened with a period, an exception of its own hours.
        press(QStringLiteral("online-orders-weekday-toggle-1"));
        press(QStringLiteral("online-orders-period-add-1"));
        // A second period on the same weekday, so the rows are read with more than one in the
        // list.
        press(QStringLiteral("online-orders-period-add-1"));
        look(QStringLiteral("receiving / weekday with periods"));
        press(QStringLiteral("online-orders-exception-add"));
        if (QDialog* date = dialog(QStringLiteral("online-date-dialog"))) {
            look(QStringLiteral("receiving / exception date"));
            // Confirming the date is what opens the exception dialog, so the second dialog is
            // waited for only inside the first.
            date->findChild<QPushButton*>(QStringLiteral("online-date-confirm"))->click();
            if (QDialog* exception = dialog(QStringLiteral("online-exception-dialog"))) {
                look(QStringLiteral("receiving / exception dialog"));
                exception->findChild<QAbstractButton*>(QStringLiteral("online-exception-custom"))->click();
                exception->findChild<QPushButton*>(QStringLiteral("online-exception-confirm"))->click();
            }
        }
        closeWindows();
        look(QStringLiteral("receiving / exception added"));
        press(QStringLiteral("online-orders-save-schedule"));
        EXPECT_TRUE(waitForOnline([&] { return !runtime().receiver()->busy(); }));
        look(QStringLiteral("receiving / schedule saved"));

        // Delivery by radius with bands, then a refusal.
        press(QStringLiteral("online-orders-mode-distance"));
        press(QStringLiteral("online-orders-band-add"));
        look(QStringLiteral("receiving / delivery by radius"));
        press(QStringLiteral("online-orders-route"));
        look(QStringLiteral("receiving / delivery by route"));
        press(QStringLiteral("online-orders-save-delivery"));
        look(QStringLiteral("receiving / delivery refused"));
        EXPECT_NE(ordersPage, nullptr);

        // Closed for a while: the banner.
        server.setOrderSetting("temporaryClosureUntil", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate).toStdString());
        server.setOrderSetting("temporaryClosureReason", "Vrix");
        // The closure, an hour from now in UTC, was set on the server alone. The sync brings it to
        // the receiver, and the page is then opened anew; ordersPage points to a deleted widget
        // from there on.
        waitOrThrow(runtime().receiver()->sync());
        openOrders();
        EXPECT_NE(named(QStringLiteral("online-orders-closed-banner")), nullptr);
        look(QStringLiteral("receiving / closed banner"));
        press(QStringLiteral("online-orders-resume"));
        EXPECT_TRUE(waitForOnline([&] { return !runtime().receiver()->busy(); }));
        look(QStringLiteral("receiving / resumed"));
    }

    // Builds the cards directly on a plain widget, without the board's own screen. It uses the
    // receiver that walkOrdersSettings linked and so has to run after it.
    void walkBoardCards()
    {
        online::OnlineOrdersService* receiver = runtime().receiver();
        ASSERT_NE(receiver, nullptr);
        // The orders get the ids w-0 to w-8 in the order of kStatuses. The local orders and the
        // previews below find them by the same numbers.
        for (qsizetype i = 0; i < kStatuses.size(); ++i)
            server.addOrder(walkOrder(QStringLiteral("w-%1").arg(i), kStatuses[i], i % 2 == 0));
        waitOrThrow(receiver->sync()); // no cash register open: the confirmed ones are refused
        EXPECT_TRUE(waitForOnline([&] { return !receiver->busy(); }));
        delete page.data();
        auto* board = new QWidget(&host);
        board->resize(host.size());
        auto* column = new QVBoxLayout(board);
        // Held by page like the screens are, so TearDown deletes it together with its cards before
        // the state goes.
        page = board;
        for (const OnlineRecord& record : unimportedOnlineOrders(receiver, {}))
            column->addWidget(new PendingOnlineOrderCard(*l10n, record, *receiver, board));
        for (qsizetype i = 0; i < kStatuses.size(); ++i) {
            auto local = std::make_shared<GenericOrder>(QStringLiteral("l-%1").arg(i), QString::fromLatin1(kCustomer),
                                                        i % 2 == 0 ? GenericOrderType::delivery : GenericOrderType::balcao);
            // The reference ties the local order l-3 to the online order w-3, whose progress the
            // card shows. Its type follows the same even and odd rule as walkOrder, so the two
            // agree on delivery or pickup.
            local->sourceReference = QStringLiteral("online:w-%1").arg(i);
            column->addWidget(new OnlineOrderProgress(*l10n, local, receiver, board));
        }
        OnlineQuickAccessInputs quick;
        // Five situations of the quick access card: no account, business data missing, not linked,
        // linked and receiving, linked and not receiving. The first three leave receiving without
        // a value, as nothing is known of it before linking. Inside the loop, account is the flag
        // and hides the fixture's member of that name.
        for (const auto& [account, profile, linked, receiving] :
             {std::tuple{true, false, false, std::optional<bool>()}, std::tuple{false, true, false, std::optional<bool>()},
              std::tuple{false, false, false, std::optional<bool>()}, std::tuple{false, false, true, std::optional<bool>(true)},
              std::tuple{false, false, true, std::optional<bool>(false)}}) {
            quick.accountMissing = account;
            quick.profileRequired = profile;
            quick.linked = linked;
            quick.published = linked;
            quick.receivingEnabled = receiving;
            column->addWidget(new OnlineMenuQuickAccessCard(*l10n, *prefs, quick, board));
        }
        board->show();
        look(QStringLiteral("board / cards"));
        for (qsizetype i = 0; i < kStatuses.size(); ++i) {
            showOnlineOrderPreview(*l10n, board, *receiver, QStringLiteral("w-%1").arg(i));
            look(QStringLiteral("board / preview ") + kStatuses[i]);
            // Only an order awaiting confirmation is taken on to the rejection question.
            // closeWindows then cancels it together with the preview, so the order keeps its
            // status and the next preview is read alone.
            if (kStatuses[i] == QLatin1String("awaiting_confirmation")) {
                press(QStringLiteral("online-preview-reject"));
                look(QStringLiteral("board / confirm rejection"));
            }
            closeWindows();
        }
    }

    // The receiving page is opened first, while no account is linked, since that state is gone
    // after walkMenu. The later parts build on the earlier ones, so their order is fixed.
    void walk(const QString& language)
    {
        finder = std::make_unique<ForeignTextFinder>(language);
        for (const char* word : {kStoreName, kCustomer, "Kolvex", "Trimzo", "Qapzul", "Vrix", "vorlik"})
            ASSERT_TRUE(finder->find(QString::fromLatin1(word)).isEmpty()) << word;
        makeState(language);
        openOrders();
        look(QStringLiteral("receiving / not linked"));
        walkMenu();
        walkWizard();
        walkOrdersSettings();
        walkBoardCards();

        // An ASSERT that fails inside one part ends only that part, and the rest still runs. This
        // count notices a walk that saw too little: walkBoardCards alone brings eleven looks, the
        // cards, nine previews and the rejection question.
        EXPECT_GT(places, 30);
        EXPECT_TRUE(offences.clean()) << "texts of another language with " << language.toStdString() << " chosen:"
                                      << offences.report();
    }

    // A Brazilian store, so the walk's money reads the same in every language.
    mesavo::test::ScopedLocale machine{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    mesavo::test::ScopedCurrency reais{QStringLiteral("BRL")};
    // Together with prefs this is handed to the runtime as a bare pointer. Both are declared
    // before state, so they are destroyed after it.
    cloud::MemorySecretStore deviceSecrets;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppLocalizations> l10n;
    QString folder;
    // The pages are its children. If one is still there when the window is destroyed, the window
    // deletes it.
    QWidget host;
    QPointer<QWidget> page;
    std::unique_ptr<ForeignTextFinder> finder;
    ForeignTextLog offences;
    int places = 0;
};

// One suite a language, so they run side by side.
class OnlineWalkEn : public OnlineWalk {};
class OnlineWalkEs : public OnlineWalk {};
class OnlineWalkFr : public OnlineWalk {};
class OnlineWalkPt : public OnlineWalk {};

TEST_F(OnlineWalkEn, TheOnlineScreensShowOnlyEnglish) { walk(QStringLiteral("en")); }
TEST_F(OnlineWalkEs, TheOnlineScreensShowOnlySpanish) { walk(QStringLiteral("es")); }
TEST_F(OnlineWalkFr, TheOnlineScreensShowOnlyFrench) { walk(QStringLiteral("fr")); }
TEST_F(OnlineWalkPt, TheOnlineScreensShowOnlyPortuguese) { walk(QStringLiteral("pt")); }

// The counts of the online screens read in the singular for one, in every language.
TEST(OnlinePlurals, OneIsSingularInEveryLanguage)
{
    using Count = QString (AppLocalizations::*)(qint64) const;
    // A row names a catalogue method by member pointer, so one loop can check different texts. A
    // count of one is set against larger counts, since the noun has to change between them.
    const struct {
        const char* locale;
        Count text;
        qint64 count;
        const char* expected;
    } cases[] = {
        {"pt_BR", &AppLocalizations::onlineClosureMinutes, 1, "1 minuto"},
        {"pt_BR", &AppLocalizations::onlineClosureMinutes, 30, "30 minutos"},
        {"en", &AppLocalizations::onlineClosureMinutes, 1, "1 minute"},
        {"fr", &AppLocalizations::onlineClosureMinutes, 60, "60\u00a0minutes"},
        {"pt_BR", &AppLocalizations::onlineSetupRouteBandCount, 1, "1 faixa por rota de carro"},
        {"pt_BR", &AppLocalizations::onlineSetupRouteBandCount, 2, "2 faixas por rota de carro"},
        {"es", &AppLocalizations::onlineSetupRouteBandCount, 1, "1 franja por ruta en auto"},
        {"en", &AppLocalizations::onlineSetupRouteBandCount, 3, "3 bands by driving route"},
        {"pt", &AppLocalizations::onlineSettingsPeriodCount, 1, "1 período"},
        {"fr", &AppLocalizations::onlineSettingsPeriodCount, 2, "2 périodes"},
    };
    for (const auto& c : cases) {
        const auto l10n = lookupAppLocalizations(AppLocale::fromName(QString::fromLatin1(c.locale)));
        // l10n is a smart pointer, which offers no ->* operator, so it is dereferenced before the
        // member pointer is applied. The expected text is read as UTF-8 for its accents and for
        // the no-break space the French text has between number and noun; an ordinary space there
        // would not be equal.
        EXPECT_EQ(((*l10n).*c.text)(c.count), QString::fromUtf8(c.expected)) << c.locale << " " << c.count;
    }
}

} // namespace
} // namespace mesavo::ui::test
