// Walks every destination of the server shell, and what each opens without a network, in one interface
// language, and lists every text shown that belongs to another: what a screen shows comes from the
// catalogue in the chosen language. The store's own data uses words of no language of the catalogue, so
// whatever is found is the program's text.

#include "foreign_text_finder.h"
#include "shown_texts.h"

#include "core/lan/lan_test_doubles.h"
#include "kit/animations.h"
#include "kit/desktop_fonts.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "settings/config_screen.h"
#include "shell/desktop_lan_host.h"
#include "shell/desktop_navigation.h"
#include "shell/desktop_scope.h"
#include "shell/desktop_shell.h"
#include "shell/desktop_window_control.h"
#include "state/app_state.h"
#include "state/store/preference_keys.h"
#include "state/store/preference_store.h"
#include "state/store/record_repositories.h"
#include "support/desktop/desktop_support_controller.h"
#include "support/desktop/desktop_support_service.h"
#include "support/task_wait.h"
#include "support/tickets/support_session.h"
#include "support/test_environment.h"
#include "ui/shell/fake_desktop_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <map>

namespace mesavo::ui::test {
namespace {

// What the store holds: names of no language, so nothing of it can be what the walk finds.
constexpr const char* kStoreName = "Zunbak";
// One row of the seeded catalogue. seedStore turns it into a Product, and walk puts the name to
// the finder before the shell opens. The category has to be the id of one of the two categories
// seedStore saves, c_vor or c_zem.
struct WalkProduct {
    const char* id;
    const char* name;
    double price;
    const char* category;
};
// seedOrders picks p_kol and p_tri by id and counts on the price of p_tri, so a change here may
// need one there. A new name must also pass the finder in all four languages, or walk stops at its
// first assertion.
constexpr WalkProduct kWalkProducts[] = {
    {"p_kol", "Kolvex", 25, "c_vor"}, {"p_tri", "Trimzo", 6, "c_vor"}, {"p_qap", "Qapzul", 12, "c_zem"}};

// SetUp builds the store, the LAN host and the state while no language is known yet;
// walk(language) then makes the finder, opens the shell and goes through it. Each look adds what
// it finds to offences, which walk compares at the end with the list file of that language.
class LanguageWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting is global, hence the opposite call in TearDown. The walk waits only short,
        // fixed times before it reads a page, so a page still moving into place could be read half
        // way.
        animations::setEnabled(false);
        DesktopFonts::load(DesktopFonts::defaultFolder());
        // The catalogue, the store's name and the cash session are written before the state is
        // made, so they are there when it initializes. Orders are made through the state itself
        // and so come last.
        seedStore();
        DesktopLanHostOptions options;
        options.pinStore = std::make_shared<lan::test::FakePinStore>();
        options.keepAwake = std::make_shared<lan::test::FakeKeepAwake>();
        options.notifier = std::make_shared<lan::test::FakeNotifier>();
        // Listening and announcing both use the loopback address, which keeps the host of a test
        // run off the local network.
        options.config.listenAddress = QHostAddress::LocalHost;
        options.config.restartPort = 0;
        options.config.announcement.address = QHostAddress::LocalHost;
        options.config.announcement.port = 9;
        host = std::make_shared<DesktopLanHost>(store, options);
        // The order counts: the state is made from the host, initialized to its end, and only then
        // handed back to the host with attach.
        state = DesktopLanHost::makeState(host, store);
        QCoro::waitFor(state->initialize());
        host->attach(*state);
        seedOrders();
        settle();
    }

    void TearDown() override
    {
        // Windows go first, because closeWindows looks for them through the shell. The shell goes
        // before the state it was built on, and the settle between them runs the deletions the
        // shell's widgets left for later.
        closeWindows();
        shell.reset();
        settle();
        state.reset();
        settle();
        animations::setEnabled(true);
    }

    void seedStore()
    {
        // Everything here is written straight to the preference store through the same
        // repositories the program has, without a state, which does not exist yet.
        store.setString(prefkeys::storeName, QString::fromLatin1(kStoreName));
        Category vor;
        vor.id = QStringLiteral("c_vor");
        vor.name = QStringLiteral("Vorlik");
        Category zem;
        zem.id = QStringLiteral("c_zem");
        zem.name = QStringLiteral("Zembra");
        QList<Product> products;
        for (const auto& p : kWalkProducts) {
            Product product;
            product.id = QString::fromLatin1(p.id);
            product.name = QString::fromLatin1(p.name);
            product.price = p.price;
            product.categoryId = QString::fromLatin1(p.category);
            products.append(product);
        }
        SharedPrefsCatalogPersistence catalog(store);
        catalog.saveCategoryOrders({vor, zem});
        catalog.saveProducts(products);
        // The session gets an opening time and no closing one, so the register counts as open. The
        // manual clock stands at 12:00 on the same day, which makes it four hours old in whatever
        // the screens derive from it.
        CashSession session;
        session.id = QStringLiteral("cash_1");
        session.openedAt = LocalDateTime::fromParts(2026, 3, 7, 8, 0);
        session.openedBy = QStringLiteral("Oxana");
        CashSessionsRepository(store).save({session});
    }

    // Makes an order holding one product line. The order itself comes back at once, while the item
    // is added by a task that waitOrThrow runs to its end, so a failed addition throws here
    // instead of leaving an empty order for the walk. It needs an initialized state and a product
    // id from kWalkProducts.
    GenericOrderPtr order(GenericOrderType type, const QString& label, const QString& productId, int quantity)
    {
        OrdersStateFacade::CreateOrderArgs args;
        args.type = type;
        args.label = label;
        auto made = state->createGenericOrderFromGarcom(args);
        OrdersStateFacade::AddItemArgs item;
        item.orderId = made->id;
        item.productId = productId;
        item.quantity = quantity;
        mesavo::test::waitOrThrow(state->addItemToGenericOrderFromGarcom(item));
        return made;
    }

    // An open table with one item and a closed counter order paid by card: one of each, so the counts read
    // in the singular, and a payment shown through its method's label.
    void seedOrders()
    {
        order(GenericOrderType::mesa, QStringLiteral("7"), QStringLiteral("p_kol"), 1);
        auto paid = order(GenericOrderType::balcao, QString(), QStringLiteral("p_tri"), 2);
        PaymentsStateFacade::AddPaymentArgs payment;
        payment.orderId = paid->id;
        payment.method = QStringLiteral("Credito");
        // Two Trimzo at 6 each make 12, so this pays the order in full. The payment is awaited
        // before closeGenericOrder, which would otherwise meet an order still unpaid.
        payment.amount = 12;
        mesavo::test::waitOrThrow(state->addGenericOrderPayment(payment));
        mesavo::test::waitOrThrow(state->closeGenericOrder(paid->id));
    }

    // processEvents alone leaves objects given to deleteLater alive when no event loop is returned
    // to, so their deletion is sent by hand. Several rounds are needed because a handled event or
    // a destructor can post further events.
    static void settle(int rounds = 4)
    {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Lets the screens' own loads (detached tasks, timers of a few milliseconds) finish.
    static void rest()
    {
        settle();
        QTest::qWait(60);
        settle();
    }

    // Sets the language in the state before any widget of the shell exists, so the pages are built
    // in it from the start. The scope is made from the state, store, l10n and window, which are
    // members and not locals because the shell goes on using them after this call.
    void openShell(const QString& language)
    {
        QCoro::waitFor(state->setAppLocaleCode(language));
        l10n = lookupAppLocalizations(AppLocale::fromName(language));
        DesktopServices services = fakes.services();
        services.lanHost = host;
        // The support page as a desktop without a company account sees it.
        support::DesktopSupportController::Services support;
        support.store = &store;
        // The co_return is not reached, but it makes the lambda a coroutine: the exception is then
        // kept in the task and comes out where the task is awaited, not where ensureSession is
        // called.
        support.ensureSession = []() -> QCoro::Task<support::SupportIdentity> {
            throw support::SupportAuthException(QStringLiteral("signed out"));
            co_return {};
        };
        services.support = std::make_shared<DesktopSupportService>(
            std::make_unique<support::DesktopSupportController>(std::move(support)));
        scope = std::make_unique<DesktopScope>(
            DesktopScope{*state, store, *l10n, services, window, [](const QString&) {}});
        shell = std::make_unique<DesktopShell>(*scope, []() -> QCoro::Task<> { co_return; });
        SnackbarHost::install(shell.get());
        shell->resize(1440, 900);
        shell->show();
        rest();
    }

    // The windows open over the shell (dialogs, sheets, menus), each as its own place.
    QList<QWidget*> openWindows() const
    {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != shell.get())
                out.append(w);
        // Windows that have the shell as an ancestor are searched for as well. One that both
        // passes meet is kept once, so its texts are not read twice.
        for (QWidget* w : shell->findChildren<QWidget*>())
            if (w->isWindow() && w->isVisible() && !out.contains(w))
                out.append(w);
        return out;
    }
    void closeWindows()
    {
        // Closing one window can uncover or open another, so the open ones are listed anew each
        // round, and the limit of four keeps a window that stays open from holding the test
        // forever. Dialogs are rejected, as if cancelled, so nothing they ask is carried out. The
        // shell is still null when walk stopped before openShell, and openWindows may not be
        // called then.
        for (int round = 0; round < 4; ++round) {
            const auto windows = shell ? openWindows() : QList<QWidget*>{};
            if (windows.isEmpty())
                return;
            for (QWidget* w : windows) {
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                else
                    w->hide();
            }
            settle();
        }
    }

    // Records what the shell and every window over it show, as seen at one place of the walk.
    void look(const QString& place)
    {
        rest();
        QList<ShownText> texts = shownTexts(shell.get());
        for (QWidget* w : openWindows())
            texts.append(shownTexts(w));
        for (const ShownText& t : texts) {
            // A text that stays on screen (the sidebar) is listed once, at the first place it shows.
            const QString shown = t.text + QStringLiteral("   [") + t.where + QStringLiteral("]");
            // The key joins text and widget but not the place, so the same word in another widget
            // is still listed. It also means that a change in the order of the walk can move a
            // text to another place, and with it its line in the list file.
            if (reported.contains(shown))
                continue;
            const QStringList found = finder->find(t.text);
            if (!found.isEmpty()) {
                offences[place][shown] = found.join(QStringLiteral(", "));
                reported.insert(shown);
            }
        }
        // Counted whether or not something was found, since walk uses the number to tell that it
        // really went through the screens.
        ++places;
    }
    // Clicks a button or a clickable frame, looks at what it opened, and closes the windows it opened.
    void lookAfterClick(QWidget* target, const QString& place)
    {
        EXPECT_NE(target, nullptr) << place.toStdString();
        // A missing widget fails the test, but the walk goes on with its next place, so one run
        // still tells about all the others.
        if (!target)
            return;
        // click() reaches a button without needing a mouse position; a clickable frame has no such
        // method and gets a real press and release at its centre.
        if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->click();
        else
            QTest::mouseClick(target, Qt::LeftButton);
        look(place);
        closeWindows();
    }

    // The shown widget of that name; pages keep hidden ones of other layouts.
    QWidget* named(const QString& name) const
    {
        for (QWidget* w : shell->findChildren<QWidget*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    void walkTabs(QWidget* page, const QString& place)
    {
        // The page has been looked at already, yet tab 0 is read again; its texts stay under the
        // first place because of reported. The labels count from zero, as in "cash / tab 0". The
        // first tab is chosen again at the end so that later steps find the page as it opened.
        for (QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible())
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                look(place + QStringLiteral(" / tab ") + QString::number(i));
            }
            tabs->setCurrentIndex(0);
        }
    }

    void walkSettings(const QString& destination)
    {
        auto* hub = shell->page(kSettingsDestination)->findChild<ConfigScreen*>();
        // findChild searches below an object and not the object itself, so a settings page that is
        // the ConfigScreen needs this second test. The class is asked for by its full name, with
        // the namespaces, before the static_cast relies on it.
        if (!hub && shell->page(kSettingsDestination)->inherits("mesavo::ui::ConfigScreen"))
            hub = static_cast<ConfigScreen*>(shell->page(kSettingsDestination));
        ASSERT_NE(hub, nullptr);
        // The walk opens just these ids, so a new settings destination has to be added here to be
        // looked at.
        for (const char* id : {"local_network", "business", "operations", "system", "backup_support", "online_menu", "stock",
                               "garcom_mode", "admin", "printer", "production_sectors", "backup", "support", "company_profile",
                               "service_fee", "delivery_couriers"}) {
            hub->openDestination(hub->destinationById(QString::fromLatin1(id)));
            const QString place = destination + QStringLiteral(" / ") + QString::fromLatin1(id);
            look(place);
            walkTabs(shell->page(kSettingsDestination), place);
            closeWindows();
            // The support entry leads to the shell's own support page.
            QCoro::waitFor(shell->selectDestination(kSettingsDestination));
            // Every id is opened from the dashboard, so it is brought back before the next one.
            // hub is looked up once before the loop, which therefore relies on the settings page
            // staying the same object while the shell goes to another destination and returns.
            hub->showDashboard();
            settle();
        }
    }

    void walkReports(const QString& destination)
    {
        QWidget* page = shell->page(kReportsDestination);
        QStringList ids;
        // The pattern takes names that begin with "report-action-" and leaves out exactly
        // "report-action-title"; "report-action-titles" would still match. Names are kept and not
        // pointers, because opening a report and going back may rebuild the cards.
        for (QWidget* card : page->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^report-action-(?!title$)"))))
            ids.append(card->objectName());
        ids.removeDuplicates();
        for (const QString& id : ids) {
            // Looked up afresh by name for each round; a card that is gone or hidden by now is
            // passed over, since a mouse click needs a shown widget.
            QWidget* card = page->findChild<QWidget*>(id);
            if (!card || !card->isVisible())
                continue;
            QTest::mouseClick(card, Qt::LeftButton);
            const QString place = destination + QStringLiteral(" / ") + id.mid(QStringLiteral("report-action-").size());
            look(place);
            walkTabs(page, place);
            closeWindows();
            if (auto* back = page->findChild<QAbstractButton*>(QStringLiteral("reports-back")))
                back->click();
            settle();
        }
    }

    void walk(const QString& language)
    {
        finder = std::make_unique<ForeignTextFinder>(language);
        // Checked before anything is opened: if a seeded name counted as foreign, it would turn up
        // wherever the store's data is shown and look like an untranslated text.
        for (const auto& p : kWalkProducts)
            ASSERT_TRUE(finder->find(QString::fromLatin1(p.name)).isEmpty()) << p.name;
        ASSERT_TRUE(finder->find(QString::fromLatin1(kStoreName)).isEmpty());
        openShell(language);

        // These labels go into the list files, so renaming one unlists its texts. They must follow
        // the order of the shell's destination indexes; the size check below notices a destination
        // added or removed, but not two that changed places.
        const QStringList names{QStringLiteral("orders"), QStringLiteral("cash"),    QStringLiteral("catalog"),
                                QStringLiteral("reports"), QStringLiteral("server"), QStringLiteral("company account"),
                                QStringLiteral("settings"), QStringLiteral("support")};
        ASSERT_EQ(names.size(), kDestinationCount);
        for (int index = 0; index < kDestinationCount; ++index) {
            QCoro::waitFor(shell->selectDestination(index));
            const QString place = names.at(index);
            look(place);
            walkTabs(shell->page(index), place);
            // The page and its tabs are read for each destination; only those with more to open
            // have a case. Cash, company account and support end with the default.
            switch (index) {
            case kOrdersDestination:
                shell->showQuickSearch();
                look(place + QStringLiteral(" / quick search"));
                closeWindows();
                break;
            case kCatalogDestination:
                lookAfterClick(named(QStringLiteral("catalog-new-product")), place + QStringLiteral(" / new product"));
                lookAfterClick(named(QStringLiteral("catalogHeaderShare")), place + QStringLiteral(" / share"));
                break;
            case kReportsDestination:
                walkReports(place);
                break;
            case kServerDestination:
                lookAfterClick(named(QStringLiteral("desktop-server-help")), place + QStringLiteral(" / help"));
                break;
            case kSettingsDestination:
                walkSettings(place);
                break;
            default:
                break;
            }
        }
        // The tray's menu, as the system tray shows it.
        if (QMenu* menu = shell->tray().menu()) {
            // The menu is read from its actions without being shown, so it goes round look and its
            // count of places. The key is the bare action text with no widget after it. When an
            // action holds several foreign words, the last one found is kept beside it.
            for (const QAction* action : menu->actions())
                for (const QString& found : finder->find(action->text()))
                    offences[QStringLiteral("tray menu")][action->text()] = found;
        }

        // The texts still waiting for their catalogue keys are listed in a file of their own: a text found and
        // not listed is a new one, a listed one not found is translated and leaves the list. With
        // MESAVO_WRITE_UNTRANSLATED set the walk writes the list instead.
        const QString listPath = QStringLiteral(MESAVO_TESTS_SOURCE_DIR "/ui/language/untranslated_%1.txt").arg(language);
        QStringList foundNow;
        for (const auto& [place, texts] : offences)
            for (const auto& [text, found] : texts)
                foundNow << place + QLatin1Char('\t') + text;
        // Sorting the joined lines gives the file one fixed order, so a rewritten list differs
        // from the earlier one only where the texts do.
        std::sort(foundNow.begin(), foundNow.end());
        // The variable only has to be set; its value is not read. The file is replaced whole, and
        // the walk returns before its final expectations, so such a run does not judge the texts
        // it found.
        if (qEnvironmentVariableIsSet("MESAVO_WRITE_UNTRANSLATED")) {
            QFile out(listPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            for (const QString& line : std::as_const(foundNow))
                out.write((line + QLatin1Char('\n')).toUtf8());
            return;
        }
        QStringList listed;
        // When the file cannot be opened the list stays empty, and each text found then counts as
        // new.
        QFile in(listPath);
        if (in.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                listed << line;
        // A text painted in pieces (a wrapped label) is listed when its whole text is.
        const auto textOf = [](const QString& shown) { return shown.section(QStringLiteral("   ["), 0, 0); };
        // The place must be equal, while the text need only be part of the listed one, with the
        // widget left out on both sides. With "Total do pedido   [a]" listed, a found "do pedido
        // [b]" at the same place is taken as listed.
        const auto isListed = [&](const QString& place, const QString& text) {
            return std::any_of(listed.cbegin(), listed.cend(), [&](const QString& line) {
                return line.section(QLatin1Char('\t'), 0, 0) == place
                       && textOf(line.section(QLatin1Char('\t'), 1)).contains(textOf(text));
            });
        };
        std::string report;
        int count = 0;
        for (const auto& [place, texts] : offences) {
            for (const auto& [text, found] : texts) {
                if (isListed(place, text))
                    continue;
                report += "\n  " + place.toStdString() + ": \"" + text.toStdString() + "\"  <- " + found.toStdString();
                ++count;
            }
        }
        // Listed texts no longer found are only told: some (a print queue's name) depend on the machine.
        std::string gone;
        // Here the whole line is compared, widget included, unlike in isListed. A text that moved
        // to another widget is therefore accepted above and still printed here as no longer found.
        for (const QString& line : std::as_const(listed))
            if (!foundNow.contains(line))
                gone += "\n  " + line.toStdString();
        if (!gone.empty())
            std::printf("listed in %s and not found now (translated?):%s\n", qPrintable(listPath), gone.c_str());
        // Reading each of the eight destinations once gives 8, which is not enough: tabs, dialogs
        // or settings must have been opened too.
        EXPECT_GT(places, kDestinationCount);
        EXPECT_EQ(count, 0) << "texts of another language with " << language.toStdString() << " chosen:" << report;
    }

    // Members are built in this order and destroyed in reverse. The folder comes before the store,
    // whose file lies in it, and the store before the host, state and shell that use it.
    mesavo::test::TempDataDir dataDir;
    mesavo::test::ScopedLocale locale{QStringLiteral("pt_BR"), QStringLiteral("pt_BR")};
    // A fixed date and time keep texts that contain them the same in every run, which the
    // comparison with the list file needs.
    mesavo::ScopedManualClock clock{LocalDateTime::fromParts(2026, 3, 7, 12, 0)};
    PreferenceStore store{dataDir.filePath(QStringLiteral("prefs.sqlite"))};
    std::shared_ptr<DesktopLanHost> host;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppLocalizations> l10n;
    FakeServices fakes;
    FakeWindowControl window;
    std::unique_ptr<DesktopScope> scope;
    std::unique_ptr<DesktopShell> shell;
    std::unique_ptr<ForeignTextFinder> finder;
    std::map<QString, std::map<QString, QString>> offences; // place -> text [widget] -> what was found
    QSet<QString> reported;
    int places = 0;
};

// One suite a language, so they run side by side.
class LanguageWalkEn : public LanguageWalk {};
class LanguageWalkEs : public LanguageWalk {};
class LanguageWalkFr : public LanguageWalk {};
class LanguageWalkPt : public LanguageWalk {};

// The code passed here chooses the finder's language, the locale set in the state and the list
// file, untranslated_en.txt in this case.
TEST_F(LanguageWalkEn, EveryDestinationShowsOnlyEnglish) { walk(QStringLiteral("en")); }
TEST_F(LanguageWalkEs, EveryDestinationShowsOnlySpanish) { walk(QStringLiteral("es")); }
TEST_F(LanguageWalkFr, EveryDestinationShowsOnlyFrench) { walk(QStringLiteral("fr")); }
TEST_F(LanguageWalkPt, EveryDestinationShowsOnlyPortuguese) { walk(QStringLiteral("pt")); }

TEST(ForeignTextFinder, FindsTheOtherLanguagesWordsAndNotTheSharedOnes)
{
    // An empty found means that nothing may be reported. Expected words are in lowercase, and a
    // phrase counts as one entry: "Sessao em andamento" gives the word "sessao" and the phrase "em
    // andamento", so two entries and not three.
    struct Case {
        const char* language;
        QString text;
        QString found; // what was found, comma separated
    } cases[] = {
        {"en", QStringLiteral("Orders"), {}},
        {"en", QStringLiteral("Total"), {}},
        {"en", QStringLiteral("Pix"), {}},
        {"en", QStringLiteral("Delivery"), {}},
        {"en", QStringLiteral("Tuesday, March 3"), {}},
        {"en", QStringLiteral("Pedidos"), QStringLiteral("pedidos")},
        {"en", QStringLiteral("Total do pedido"), QStringLiteral("total do pedido")},
        {"en", QStringLiteral("Configuracoes da loja"), QStringLiteral("configuracoes, da, loja")},
        {"en", QStringLiteral("Discount (opcional)"), QStringLiteral("opcional")},
        {"en", QStringLiteral("2 itens"), QStringLiteral("itens")},
        {"fr", QStringLiteral("Table 4"), {}},
        {"fr", QStringLiteral("Caixa aberto ha 27min"), QStringLiteral("caixa, aberto, ha")},
        {"fr", QStringLiteral("Sessao em andamento"), QStringLiteral("sessao, em andamento")},
        {"es", QStringLiteral("Mesa 4"), {}},
        {"es", QStringLiteral("Cliente"), {}},
        {"es", QStringLiteral("Categoria"), QStringLiteral("categoria")},
        // An id is no text of any language, whatever letters it holds.
        {"es", QStringLiteral("desktop_7...53da23"), {}},
        {"en", QStringLiteral("c0da9e_do"), {}},
        {"pt", QStringLiteral("Cardápio"), {}},
        {"pt", QStringLiteral("Cardapio"), QStringLiteral("cardapio")},
        {"pt", QStringLiteral("Discount (opcional)"), QStringLiteral("discount")},
    };
    // A finder is built from a language's whole catalogue, so each language gets one, made at its
    // first case and shared by the rest. The std::string key compares the letters of the code and
    // not the address of the literal.
    std::map<std::string, std::unique_ptr<ForeignTextFinder>> finders;
    for (const auto& c : cases) {
        auto& finder = finders[c.language];
        if (!finder)
            finder = std::make_unique<ForeignTextFinder>(QString::fromLatin1(c.language));
        EXPECT_EQ(finder->find(c.text).join(QStringLiteral(", ")), c.found) << c.language << " " << c.text.toStdString();
    }
}

} // namespace
} // namespace mesavo::ui::test
