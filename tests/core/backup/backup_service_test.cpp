/*
 * Tests the backup service from building a payload to restoring it, on data folders with fake
 * dialogs and a fake share target. A typical test seeds the store, loads the state over it, saves
 * or builds a backup, and restores it into a second folder, comparing dumps of store and memory.
 * The rule checked again and again is that a restore happens whole or not at all: a failed one
 * leaves the store, the memory, the picture folder and the notification count as they were.
 * Seeding comes before loading, because the seed writes straight to the store. Several tests run
 * the external unzip program, so it must be on the path.
 */
#include "backup_fixture.h"

#include "backup/backup_archive_reader.h"
#include "backup/backup_exception.h"
#include "backup/backup_log.h"
#include "backup/backup_package_writer.h"
#include "models/clock.h"
#include "state/store/global_settings.h"
#include "backup/backup_status_store.h"
#include "state/orders/orders_repository.h"
#include "state/orders/stored_order_index.h"
#include "support/identity/store_identity_service.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace mesavo::test {
namespace {

using namespace backupfix;
using backup::BackupException;

// Every clock reading in these tests starts here. The minute shows up in file names
// (20260305_1407) and the milliseconds in "createdAt" (14:07:09.123), so changing this value
// breaks the expected texts and the golden file.
const LocalDateTime kNow = LocalDateTime::fromParts(2026, 3, 5, 14, 7, 9, 123);

// A small store: two categories (one pizza with its configuration), two products with a photo, tables,
// two orders with lines, a cash session, customers, couriers, history, the store profile and the fee.
void seedStore(DataFolder& f, bool withPictures = true)
{
    // Writes through the repositories and the raw preferences, not through a loaded state, so call
    // it before load(). Many tests count on the exact numbers seeded here: two categories, two
    // products, two orders, one cash session, one customer and one courier.
    auto& store = f.store;
    support::StoreIdentityService(store).saveStoreId(QStringLiteral("store_fixture"));
    Category main{QStringLiteral("cat1"), QStringLiteral("Lanches"), 0};
    Category pizza{QStringLiteral("cat2"), QStringLiteral("Pizzas"), 1, CategoryType::pizza};
    pizza.pizzaConfig = PizzaCategoryConfig{};
    Product burger;
    burger.id = QStringLiteral("p1");
    burger.name = QStringLiteral("X-Burger");
    burger.price = 25.5;
    burger.categoryId = main.id;
    Product juice;
    juice.id = QStringLiteral("p2");
    juice.name = QString::fromUtf8("Suco de maçã");
    juice.price = 8;
    juice.categoryId = main.id;
    if (withPictures) {
        // The extension is in capitals on purpose of the package test, which expects the archive
        // entry to end in ".jpg". The 3000 equal bytes are compared again after a restore.
        burger.menuImagePath = f.writeDoc(QStringLiteral("produto_cardapio_1.JPG"), QByteArray(3000, 'j'));
        juice.menuImagePath = burger.menuImagePath; // the same file: one asset
        store.setString(QStringLiteral("loja_logo_path"), f.writeDoc(QStringLiteral("loja_logo_1.png"), "PNGDATA"));
    }
    SharedPrefsCatalogPersistence catalog(store);
    catalog.saveCategoryOrders({main, pizza});
    catalog.saveProducts({burger, juice});
    catalog.saveTables({DiningTable{QStringLiteral("t1"), 1}, DiningTable{QStringLiteral("t2"), 2}});
    auto o1 = std::make_shared<GenericOrder>(QStringLiteral("o1"), QStringLiteral("Mesa 1"), GenericOrderType::mesa,
                                             GenericOrderStatus::open, std::nullopt, kNow);
    // The second order is closed but created at the clock's present moment, so loading keeps it in
    // memory with the open one. A closed order from 40 days back, used further down, is restored
    // to the store only.
    o1->orderNumber = 1;
    auto o2 = std::make_shared<GenericOrder>(QStringLiteral("o2"), QStringLiteral("Balcao"), GenericOrderType::balcao,
                                             GenericOrderStatus::closed, std::nullopt, kNow);
    o2->orderNumber = 2;
    GenericOrderItem line;
    line.productId = burger.id;
    line.quantity = 2;
    line.unitPrice = 25.5;
    // The first order gets one line and the second gets two, so the lines of one order cannot pass
    // for those of the other in a comparison.
    OrdersRepository(store).saveNow({o1, o2}, OrderItemsById{{o1->id, {line}}, {o2->id, {line, line}}});
    // The day's counter stands at 2, in step with the highest order number seeded above.
    store.setString(prefkeys::orderNumberSequences, QStringLiteral("{\"2026-03-05\":2}"));
    CashSession session;
    session.id = QStringLiteral("cs1");
    session.openedAt = kNow;
    session.initialAmount = 100;
    CashSessionsRepository(store).save({session});
    CustomerPersistence(store).save({Customer{QStringLiteral("c1"), QStringLiteral("Ana"), QStringLiteral("Rua A"),
                                              QStringLiteral("10"), QStringLiteral("11999990000"), 5}});
    DeliveryCourierPersistence(store).save(
        {DeliveryCourier{QStringLiteral("m1"), QStringLiteral("Beto"), QStringLiteral("11988887777"), 7, {}, true}});
    AppStatePreferencesService(store).savePriceHistory(
        {PriceHistory{QStringLiteral("h1"), burger.id, 20, 25.5, kNow, QStringLiteral("ajuste"), {}}});
    store.setString(QStringLiteral("loja_nome"), QStringLiteral("Cantina"));
    store.setString(QStringLiteral("loja_fone"), QStringLiteral("1133334444"));
    // False is the opposite of what an unset store reports (the empty store test expects true), so
    // finding false after a restore proves that the value came with the backup.
    store.setBool(QStringLiteral("loja_cnpj_enabled"), false);
    store.setString(prefkeys::serviceFeeConfig, QStringLiteral("{\"mode\":\"global\",\"global\":10,\"byType\":{}}"));
}

// Pins the locale, the currency and the clock for the length of each test. Without this, message
// texts, file names and time stamps would depend on the computer that runs the tests. Time moves
// only when a test advances the clock.
class BackupServiceTest : public ::testing::Test {
protected:
    ScopedLocale locale{QStringLiteral("pt_BR")};
    ScopedCurrency currency{std::nullopt};
    ScopedManualClock clock{kNow};
};

QString runTool(const QStringList& args)
{
    // The first argument is the program and the rest are its arguments, so the list must not be
    // empty. Only standard output is returned, after a wait of at most 30 seconds. A tool that
    // cannot start yields no text, and the caller's expectation on the output then fails.
    QProcess p;
    p.start(args.first(), args.mid(1));
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Storage never keeps a category's pizza configuration (the full category record has no such key); only a
// catalog taken from a backup carries one in memory, and the payload writes the catalog from memory.
void givePizzaCategoryItsConfigInMemory(AppState& state)
{
    // Changes a copy of the list and hands it back through the catalog replacement. It has to run
    // after load(), since the configuration exists in memory alone and reading the store again
    // would not bring it back.
    QList<Category> categories = state.categories();
    for (auto& c : categories)
        if (c.type == CategoryType::pizza)
            c.pizzaConfig = PizzaCategoryConfig::defaultConfig(c.name);
    const QList<Product> products = state.products(); // copies: the replacement clears the lists first
    const QList<DiningTable> tables = state.tables();
    state.replaceBackupCatalogData(categories, products, tables);
}

QString goldenPayloadPath()
{
    // Resolves the path beside this source file, using the file name known at compile time, so the
    // source tree has to be reachable when the test runs.
    return QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QStringLiteral("data/fixture_payload.json"));
}

// Builds the payload twice from an unchanged state and evens out the one key allowed to differ.
// The comparison is made on the dumped text, so a key that changes its place fails just as a
// changed value does.
TEST_F(BackupServiceTest, PayloadKeepsTheWritersOrderAndTwoBuildsDifferOnlyInCreatedAt)
{
    DataFolder f;
    seedStore(f, false);
    auto& state = f.load();
    givePizzaCategoryItsConfigInMemory(state);
    Json first = waitOrThrow(f.service->buildBackupPayload(state));
    // Moves the second build from 14:07:09.123 to 14:07:10.623. With the clock standing still both
    // stamps would be equal and the inequality below could not hold.
    clock.clock().advance(std::chrono::milliseconds(1500));
    Json second = waitOrThrow(f.service->buildBackupPayload(state));
    EXPECT_EQ(first["createdAt"], "2026-03-05T14:07:09.123");
    EXPECT_NE(first["createdAt"], second["createdAt"]);
    second["createdAt"] = first["createdAt"];
    EXPECT_EQ(first.dump(), second.dump());

    // The writer's key order.
    QStringList keys;
    for (auto it = first.begin(); it != first.end(); ++it)
        keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, QStringList({"version", "createdAt", "catalog", "categories", "productionSectors", "tables", "orders",
                                 "orderItems", "orderNumberSequences", "cashSessions", "paymentMethods", "priceHistory",
                                 "customers", "deliveryCouriers", "storeInfo", "serviceFeeConfig", "termsAcceptedAtMs",
                                 "globals", "printerSettings", "cashReminders", "waiters", "localization",
                                 "menuCoverPath"}));
    EXPECT_EQ(first["version"], 1);
    // The second category is the pizza one. Its configuration is written, while the plain category
    // leaves the key out altogether and does not carry a null.
    EXPECT_TRUE(first["categories"][1].contains("pizzaConfig"));
    EXPECT_FALSE(first["categories"][0].contains("pizzaConfig"));
}

// The fixture store's payload, byte for byte. MESAVO_UPDATE_GOLDEN=1 rewrites the file after a deliberate change.
TEST_F(BackupServiceTest, FixtureStorePayloadMatchesItsGoldenFile)
{
    DataFolder f;
    seedStore(f, false);
    auto& state = f.load();
    givePizzaCategoryItsConfigInMemory(state);
    // The comparison is possible byte for byte because the fixture's clock stands still, the store
    // id is seeded as a fixed text and no picture paths of a temporary folder are in the payload.
    const QByteArray built = QByteArray::fromStdString(json::compact(waitOrThrow(f.service->buildBackupPayload(state))));
    QFile golden(goldenPayloadPath());
    // It is enough that the variable exists; its value is not looked at. The file just written is
    // read back below, so the first comparison passes in such a run, while the check of the
    // package's entry still does real work.
    if (qEnvironmentVariableIsSet("MESAVO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(built);
        golden.write("\n");
        golden.close();
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPayloadPath().toStdString();
    QByteArray expected = golden.readAll();
    // Removes the one newline that the update branch appends, and nothing when the file has none.
    // The payload itself has no newline at its end.
    expected.chop(expected.endsWith('\n') ? 1 : 0);
    EXPECT_EQ(built.toStdString(), expected.toStdString());

    // The package's "backup.json" holds the same bytes.
    const QByteArray package = waitOrThrow(f.service->buildCompleteBackupPackage(state));
    // Reads the package from memory, without a file. It was built from the same state at the same
    // clock time, so even "createdAt" has to match the golden text.
    QBuffer buffer;
    buffer.setData(package);
    QuaZip zip(&buffer);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    ASSERT_TRUE(zip.setCurrentFile(QStringLiteral("backup.json")));
    QuaZipFile entry(&zip);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll().toStdString(), expected.toStdString());
}

// The payload reads the stored orders beside the state's save tracking: after a backup, a change to one
// order rewrites that order alone, not the whole list under new places.
TEST_F(BackupServiceTest, ABackupLeavesTheNextOrderSaveToTheChangedOrder)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    // Collects the place number under which each stored order lies. Saving the whole list anew
    // would hand out other numbers, whereas rewriting one order keeps them, so equal lists before
    // and after show that the save stayed small. A missing list gives an empty result and fails
    // the size check.
    auto seqs = [&] {
        std::vector<qint64> out;
        for (const auto& e : f.store.getListElements(prefkeys::genericOrders).value_or(std::vector<PreferenceListElement>{}))
            out.push_back(e.seq);
        return out;
    };
    const auto before = seqs();
    ASSERT_EQ(before.size(), 2u);
    // The backup sits between the two readings deliberately: it reads the stored orders, and the
    // save that follows must still know what is already stored.
    waitOrThrow(f.service->buildBackupPayload(state));
    waitOrThrow(state.reopenGenericOrder(QStringLiteral("o2")));
    EXPECT_EQ(seqs(), before);
    EXPECT_EQ(state.findGenericOrder(QStringLiteral("o2"))->status, GenericOrderStatus::open);
}

// With nothing seeded, the payload must still have its full shape: lists are empty and not null,
// values never set are null, and the payment methods are the defaults.
TEST_F(BackupServiceTest, EmptyStoreGivesEmptyListsDefaultsAndAStoredNewId)
{
    DataFolder f;
    auto& state = f.load();
    const Json p = waitOrThrow(f.service->buildBackupPayload(state));
    // The type is checked as well because empty() is also true for a JSON null, which would
    // otherwise pass for an empty list.
    for (const char* key : {"catalog", "categories", "tables", "orders", "orderItems", "cashSessions", "priceHistory",
                            "customers", "deliveryCouriers"})
        EXPECT_TRUE(p[key].is_array() && p[key].empty()) << key;
    EXPECT_EQ(p["paymentMethods"], Json({"Dinheiro", "Pix", "Credito", "Debito"}));
    EXPECT_TRUE(p["storeInfo"]["logoPath"].is_null());
    EXPECT_EQ(p["storeInfo"]["cnpjEnabled"], true);
    // An installation without an id gets one, and it must be the stored one. If the payload
    // carried an id that was not saved, the next backup of the same store would appear under
    // another.
    EXPECT_EQ(QString::fromStdString(p["storeInfo"]["storeId"].get<std::string>()),
              f.store.getString(support::kStoreIdKey).value_or(QString()));
    EXPECT_TRUE(p["serviceFeeConfig"].is_null());
    EXPECT_TRUE(p["termsAcceptedAtMs"].is_null());
    EXPECT_TRUE(p["orderNumberSequences"].is_object() && p["orderNumberSequences"].empty());
}

// Saves a package through the fake dialog and has a separate program list and test it, so the
// archive is judged by something other than the code that wrote it.
TEST_F(BackupServiceTest, SavedPackageHoldsItsEntriesInOrderAndUnzipAcceptsIt)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    const QString target = f.dir.filePath(QStringLiteral("out.zip"));
    f.dialogs->save = target;
    const auto saved = waitOrThrow(f.service->saveCompleteBackupAs(state));
    ASSERT_EQ(saved, target);
    // The suggested name is made from the clock to the minute: 5 March 2026, 14:07 becomes
    // 20260305_1407.
    EXPECT_EQ(f.dialogs->lastSuggested, QStringLiteral("mesavo_backup_20260305_1407.zip"));
    EXPECT_TRUE(f.service->getLastBackupTime().has_value());

    const QString list = runTool({"unzip", "-Z1", target});
    // The names are listed in the order the archive holds them. One running number serves all
    // kinds of picture: the logo takes 001 and the photo 002. Both products use the same photo
    // file, so it is packed once and there is no 003.
    EXPECT_EQ(list.split('\n', Qt::SkipEmptyParts),
              QStringList({"backup.json", "manifest.json", "assets/logo-001.png", "assets/product-002.jpg"}));
    const QString details = runTool({"unzip", "-Z", target});
    // Every one of the four entries has to carry the permissions of an ordinary file, which the
    // listing prints as -rw-r--r--.
    EXPECT_EQ(details.count(QStringLiteral("-rw-r--r--")), 4) << details.toStdString();
    EXPECT_TRUE(runTool({"unzip", "-t", target}).contains(QStringLiteral("No errors detected")));
    EXPECT_EQ(QDir(f.dir.path()).entryList({"*.zip*"}, QDir::Files), QStringList({"out.zip"})); // no temporary left
}

// The fake dialog has no path to give, which stands for the user closing it. The service answers
// with no path and must not record a backup time, since nothing was written.
TEST_F(BackupServiceTest, CancelledSaveReturnsNoneAndRecordsNothing)
{
    DataFolder f;
    auto& state = f.load();
    EXPECT_FALSE(waitOrThrow(f.service->saveCompleteBackupAs(state)).has_value());
    EXPECT_FALSE(f.service->getLastBackupTime().has_value());
}

// Runs the dismissed share first, while no backup time exists yet. In the other order the time
// recorded by the successful share would hide a wrong recording by the dismissed one.
TEST_F(BackupServiceTest, ShareHandsTheZipOverAndRecordsOnlyWhenSaved)
{
    DataFolder f;
    auto& state = f.load();
    f.share->saveDir = f.dir.path();
    f.share->dismiss = true;
    EXPECT_EQ(waitOrThrow(f.service->shareCompleteBackup(state)), backup::ShareOutcome::cancelled);
    EXPECT_FALSE(f.service->getLastBackupTime().has_value());

    f.share->dismiss = false;
    EXPECT_EQ(waitOrThrow(f.service->shareCompleteBackup(state)), backup::ShareOutcome::shared);
    EXPECT_TRUE(f.service->getLastBackupTime().has_value());
    const auto& request = f.share->requests.last();
    ASSERT_EQ(request.files.size(), 1);
    EXPECT_EQ(request.files[0].mimeType, QStringLiteral("application/zip"));
    EXPECT_EQ(request.subject, QStringLiteral("Backup Mesavo"));
    // The fake share puts the handed file into saveDir under its own name, so the archive can be
    // tested there as the receiver would get it.
    EXPECT_TRUE(runTool({"unzip", "-t", f.dir.filePath(request.files[0].fileName)}).contains("No errors detected"));
}

// Walks through the synced folder's states in turn: none chosen, chosen and present, and chosen
// but deleted. The first and the last must fail with different codes, so that they can be told
// apart.
TEST_F(BackupServiceTest, SyncedFolderReplacesTheSameMinutesFileAndRefusesAVanishedFolder)
{
    DataFolder f;
    auto& state = f.load();
    // EXPECT_THROW looks at the exception's type only. The inner block checks the code and throws
    // the same exception on, so both are tested.
    EXPECT_THROW(
        {
            try {
                waitOrThrow(f.service->saveCompleteBackupToDesktopOneDrive(state));
            } catch (const BackupException& e) {
                EXPECT_EQ(e.code(), "desktop_onedrive_folder_not_selected");
                throw;
            }
        },
        BackupException);
    const QString synced = f.dir.filePath(QStringLiteral("synced"));
    QDir().mkpath(synced);
    f.dialogs->folder = synced;
    EXPECT_EQ(waitOrThrow(f.service->chooseDesktopOneDriveBackupFolder()), synced);
    const QString a = waitOrThrow(f.service->saveCompleteBackupToDesktopOneDrive(state));
    // From 14:07:09 the clock goes to 14:07:29, still the same minute. The file name is therefore
    // the same, and the second save has to replace the first file without adding one or leaving a
    // temporary beside it.
    clock.clock().advance(std::chrono::seconds(20));
    const QString b = waitOrThrow(f.service->saveCompleteBackupToDesktopOneDrive(state));
    EXPECT_EQ(a, b);
    EXPECT_EQ(QDir(synced).entryList(QDir::Files), QStringList({"mesavo_backup_20260305_1407.zip"}));
    EXPECT_TRUE(runTool({"unzip", "-t", b}).contains("No errors detected"));

    QDir(synced).removeRecursively();
    try {
        waitOrThrow(f.service->saveCompleteBackupToDesktopOneDrive(state));
        FAIL();
    } catch (const BackupException& e) {
        EXPECT_STREQ(e.what(),
                     "BackupException(desktop_onedrive_folder_unavailable): A pasta sincronizada selecionada nao esta disponivel.");
    }
    // The choice outlives the failure. A folder that is only away for a while can be used again
    // without choosing it anew.
    EXPECT_EQ(f.service->getDesktopOneDriveBackupFolder(), synced);
}

// Saves the fixture's package and restores it into another data folder.
TEST_F(BackupServiceTest, PackageRestoresIntoAnotherDataFolderWithItsPictures)
{
    QString packagePath;
    QStringList sourceMemory;
    DataFolder source;
    seedStore(source);
    {
        auto& state = source.load();
        packagePath = source.dir.filePath(QStringLiteral("backup.zip"));
        source.dialogs->save = packagePath;
        waitOrThrow(source.service->saveCompleteBackupAs(state));
        // The source's memory is dumped as text here to be compared with the target's after the
        // restore.
        sourceMemory = dumpMemory(state);
    }
    DataFolder target;
    target.load();
    target.dialogs->open = packagePath;
    // Picking already reads the package and fills in the counts and the creation time, before
    // anything is restored. The target still holds its own data at this point.
    const auto picked = waitOrThrow(target.service->pickBackupFileForRestore());
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->productCount, 2);
    EXPECT_EQ(picked->orderCount, 2);
    EXPECT_EQ(picked->categoryCount, 2);
    EXPECT_EQ(picked->createdAt, kNow);
    waitOrThrow(target.service->restorePickedBackup(*target.state, *picked));
    drainEvents();
    // A restore replaces many lists but tells its listeners once. More than one notification would
    // let them see a half replaced state.
    EXPECT_EQ(target.notifications, 1);
    // Everything but the pictures' paths, which now point into this data folder.
    auto withoutProducts = [](QStringList lines) {
        // Product lines in the dump begin with "p:". They are left out on both sides because they
        // contain the picture paths, which are checked one by one further down.
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("p:")); });
        return lines;
    };
    EXPECT_EQ(withoutProducts(dumpMemory(*target.state)), withoutProducts(sourceMemory));

    // A fresh state over the restored store shows the backup's data and pictures.
    AppState fresh(target.store);
    waitOrThrow(fresh.initialize());
    drainEvents();
    ASSERT_EQ(fresh.products().size(), 2);
    EXPECT_EQ(fresh.genericOrders().size(), 2);
    EXPECT_EQ(fresh.cashSessions().size(), 1);
    EXPECT_EQ(fresh.serviceFeeMode(), ServiceFeeMode::global);
    const QString photo = fresh.products()[0].menuImagePath.value_or(QString());
    EXPECT_TRUE(photo.startsWith(target.docs + "/restored_backup_assets/")) << photo.toStdString();
    // The two products shared one file in the source and must share one here too, since the
    // package held it as a single asset.
    EXPECT_EQ(photo, fresh.products()[1].menuImagePath.value_or(QString()));
    QFile restoredPhoto(photo);
    ASSERT_TRUE(restoredPhoto.open(QIODevice::ReadOnly));
    EXPECT_EQ(restoredPhoto.readAll(), QByteArray(3000, 'j'));
    const QString logo = target.store.getString(QStringLiteral("loja_logo_path")).value_or(QString());
    EXPECT_TRUE(logo.startsWith(target.docs + "/restored_backup_assets/"));
    EXPECT_EQ(target.store.getString(QStringLiteral("loja_nome")), QStringLiteral("Cantina"));
    EXPECT_EQ(target.store.getBool(QStringLiteral("loja_cnpj_enabled")), false);
    EXPECT_EQ(CustomerPersistence(target.store).load().size(), 1);
    EXPECT_EQ(DeliveryCourierPersistence(target.store).load().size(), 1);
    EXPECT_TRUE(target.service->getLastRestoreTime().has_value());
    // Exactly one folder may remain for one restore. Hidden folders are counted too, so a working
    // folder left behind would be noticed.
    EXPECT_EQ(QDir(target.docs + "/restored_backup_assets").entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    fresh.dispose();
}

// The picked file holds its parsed payload by pointer, and copies of the pick share it. A restore
// puts new picture paths into the payload, which must not show through to another holder. The test
// restores once while two picks share the payload and once with a single holder that is moved in.
TEST_F(BackupServiceTest, ThePicksPayloadServesTheRestoreWithoutTheRestoreRewritingAPickHeldElsewhere)
{
    DataFolder source;
    seedStore(source);
    const QString packagePath = source.dir.filePath(QStringLiteral("backup.zip"));
    source.dialogs->save = packagePath;
    auto& sourceState = source.load();
    waitOrThrow(source.service->saveCompleteBackupAs(sourceState));
    DataFolder target;
    target.load();
    target.dialogs->open = packagePath;
    auto picked = waitOrThrow(target.service->pickBackupFileForRestore());
    ASSERT_TRUE(picked && picked->payload);
    auto photoOf = [&] { return target.state->products()[0].menuImagePath.value_or(QString()); };
    QString first;
    {
        // While this copy lives, the payload has two holders, so the restore has to leave the
        // shared one as it is and work on its own.
        const backup::BackupPickedFile kept = *picked; // as the first-run gate keeps its pick
        waitOrThrow(target.service->restorePickedBackup(*target.state, kept));
        first = photoOf();
    }
    EXPECT_TRUE(first.startsWith(target.docs + "/restored_backup_assets/")) << first.toStdString();
    // The pick must still name the source's picture, although the first restore has placed the
    // target's products on a path in the target's folder.
    const QString pickedPath = QString::fromStdString((*picked->payload)["catalog"][0]["menuImagePath"].get<std::string>());
    EXPECT_TRUE(pickedPath.startsWith(source.docs)) << pickedPath.toStdString();

    // Now the only holder: the restore takes the payload over, and the pictures land anew.
    waitOrThrow(target.service->restorePickedBackup(*target.state, std::move(*picked)));
    const QString second = photoOf();
    // Each restore puts its pictures into a place of its own, so the same package restored twice
    // gives two different paths.
    EXPECT_NE(second, first);
    EXPECT_TRUE(QFileInfo::exists(second)) << second.toStdString();
}

// A bare payload in a ".json" file goes through the same pick and restore as a package. The source
// has no logo, so its path is null, and a null here must leave the target's own logo setting
// alone.
TEST_F(BackupServiceTest, PlainJsonPayloadRestoresAndANullLogoRoundTrips)
{
    DataFolder source;
    seedStore(source, false);
    auto& state = source.load();
    const Json payload = waitOrThrow(source.service->buildBackupPayload(state));
    ASSERT_TRUE(payload["storeInfo"]["logoPath"].is_null());
    const QString path = source.dir.filePath(QStringLiteral("payload.json"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray::fromStdString(json::compact(payload)));
    out.close();

    DataFolder target;
    // Set before load(), so that the target starts with a logo the backup knows nothing of.
    target.store.setString(QStringLiteral("loja_logo_path"), target.writeDoc(QStringLiteral("loja_logo_9.png"), "x"));
    target.load();
    target.dialogs->open = path;
    const auto picked = waitOrThrow(target.service->pickBackupFileForRestore());
    ASSERT_TRUE(picked);
    waitOrThrow(target.service->restorePickedBackup(*target.state, *picked));
    EXPECT_EQ(target.state->products().size(), 2);
    EXPECT_EQ(target.store.getString(QStringLiteral("loja_nome")), QStringLiteral("Cantina"));
    EXPECT_TRUE(target.store.getString(QStringLiteral("loja_logo_path")).has_value()); // kept: the backup had none
}

// A restore replaces every stored order, those memory no longer holds too, and the index with them.
TEST_F(BackupServiceTest, ARestoreReplacesStoredOrdersMemoryNoLongerHoldsAndTheirIndex)
{
    DataFolder source;
    seedStore(source, false);
    auto& sourceState = source.load();
    const Json payload = waitOrThrow(source.service->buildBackupPayload(sourceState));
    const QString path = source.dir.filePath(QStringLiteral("payload.json"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray::fromStdString(json::compact(payload)));
    out.close();

    DataFolder target;
    auto& state = target.load();
    auto kept = std::make_shared<GenericOrder>(QStringLiteral("old1"), QStringLiteral("Mesa 9"), GenericOrderType::mesa,
                                               GenericOrderStatus::closed, std::nullopt, kNow);
    // The first save stores the old order; the second passes a list without it. Leaving an order
    // out of the list does not delete it from the store, as the assertion below confirms, so the
    // restore meets an order that memory does not know.
    OrdersRepository(target.store).saveNow(state.genericOrders() + QList<GenericOrderPtr>{kept}, {});
    OrdersRepository(target.store).saveNow(state.genericOrders(), state.genericOrderItems()); // let go of, still stored
    ASSERT_TRUE(target.store.getStringList(prefkeys::genericOrders)->join(QString()).contains(QStringLiteral("old1")));

    target.dialogs->open = path;
    const auto picked = waitOrThrow(target.service->pickBackupFileForRestore());
    ASSERT_TRUE(picked);
    waitOrThrow(target.service->restorePickedBackup(state, *picked));
    // The index is checked twice: it must consider itself current, and its rows must equal those
    // worked out afresh from the stored order texts. An index that kept a row for "old1" would
    // fail the second check.
    StoredOrderIndex index(target.store);
    EXPECT_TRUE(index.isCurrent());
    const auto rows = StoredOrderIndex::fromTexts(target.store);
    EXPECT_EQ(index.rows(), rows);
    QStringList ids;
    for (const auto& row : rows)
        ids << row.id;
    EXPECT_EQ(ids, (QStringList{"o1", "o2"}));
}

// Memory keeps what a start over the restored store would: the working set. The rest is restored to the store
// and stays there through the saves that follow.
TEST_F(BackupServiceTest, ARestoreKeepsTheWorkingSetInMemoryAndTheRestInTheStore)
{
    DataFolder source;
    seedStore(source, false);
    auto old = std::make_shared<GenericOrder>(QStringLiteral("old1"), QStringLiteral("Mesa 9"), GenericOrderType::mesa,
                                              GenericOrderStatus::closed, std::nullopt, kNow - std::chrono::days(40));
    // Created 40 days before the clock and closed an hour later, this order is outside what memory
    // keeps, yet it must be part of the backup.
    old->closedAt = old->createdAt + std::chrono::hours(1);
    GenericOrderItem line;
    line.productId = QStringLiteral("p1");
    line.quantity = 1;
    line.unitPrice = 25.5;
    auto& sourceState = source.load();
    // Stores the old order beside the loaded ones. The function called on the spot copies the
    // items held in memory and adds the old order's single line, so the lines of the other two are
    // saved unchanged.
    OrdersRepository(source.store).saveNow(sourceState.genericOrders() + QList<GenericOrderPtr>{old},
                                           [&] {
                                               OrderItemsById items = sourceState.genericOrderItems();
                                               items.insert(old->id, {line});
                                               return items;
                                           }());
    Json payload = waitOrThrow(source.service->buildBackupPayload(sourceState));
    // Memory holds two orders and the payload three, because the payload is built from the stored
    // orders and not from the loaded list.
    ASSERT_EQ(payload["orders"].size(), 3u);

    DataFolder target;
    auto& state = target.load();
    waitOrThrow(target.service->restorer().restorePayload(state, payload));
    const auto idsOf = [](const QList<GenericOrderPtr>& orders) {
        QStringList ids;
        for (const auto& o : orders)
            ids << o->id;
        return ids;
    };
    // The old order is missing from memory together with its lines. Lines kept without their order
    // would stay in memory with nothing referring to them.
    EXPECT_EQ(idsOf(state.genericOrders()), (QStringList{"o1", "o2"}));
    EXPECT_FALSE(state.genericOrderItems().contains(QStringLiteral("old1")));
    EXPECT_TRUE(StoredOrderIndex(target.store).isCurrent());

    // A save of memory's list after the restore leaves the old order and its lines stored.
    OrdersRepository(target.store).saveNow(state.genericOrders(), state.genericOrderItems());
    const StoredOrdersReader stored(target.store);
    // The callback does nothing because only the returned ids are wanted. They come in stored
    // order, and the old order stands last as it did in the payload.
    const QStringList storedIds = stored.forEachOrder([](const GenericOrder&) {});
    EXPECT_EQ(storedIds, (QStringList{"o1", "o2", "old1"}));
    QMap<QString, int> lines;
    stored.forEachItems(storedIds, [&](const QString& id, const QList<GenericOrderItem>& l) { lines[id] = int(l.size()); });
    EXPECT_EQ(lines.value(QStringLiteral("old1")), 1);
    EXPECT_EQ(StoredOrderIndex(target.store).rows(), StoredOrderIndex::fromTexts(target.store));

    AppState fresh(target.store);
    waitOrThrow(fresh.initialize());
    drainEvents();
    EXPECT_EQ(idsOf(fresh.genericOrders()), idsOf(state.genericOrders()));
    fresh.dispose();

    // The restore lifted the lists' watch while it wrote them: set again, it sees a write behind its back.
    {
        // Writes to the database file over a connection of its own, past the preference store.
        // Removing the first stored order this way must make the index report that it is out of
        // date.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older_program"));
        db.setDatabaseName(target.store.filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("DELETE FROM pref_list WHERE key = '%1' AND seq = 0").arg(prefkeys::genericOrders)));
    }
    // Qt wants a connection's database and query objects gone before the connection is removed,
    // which is why they live in the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("older_program"));
    EXPECT_FALSE(StoredOrderIndex(target.store).isCurrent());
}

// Paths in a payload are kept only when they point to picture files in the program's own folders.
// Both files here exist, so the first is dropped because of where it lies and not because it is
// missing.
TEST_F(BackupServiceTest, PicturePathsOutsideTheProgramsFoldersAreDropped)
{
    DataFolder f;
    const QString outside = f.dir.filePath(QStringLiteral("secret.txt"));
    // Opening for writing creates the file; the temporary object closes it again at the end of the
    // statement.
    QFile(outside).open(QIODevice::WriteOnly);
    const QString mine = f.writeDoc(QStringLiteral("produto_cardapio_7.png"), "ok");
    f.load();
    Json payload = Json::object();
    payload["catalog"] = Json::array({Json{{"id", "a"}, {"name", "A"}, {"menuImagePath", outside.toStdString()}},
                                      Json{{"id", "b"}, {"name", "B"}, {"menuImagePath", mine.toStdString()}}});
    payload["storeInfo"] = Json{{"logoPath", outside.toStdString()}};
    waitOrThrow(f.service->restorer().restorePayload(*f.state, payload));
    ASSERT_EQ(f.state->products().size(), 2);
    EXPECT_FALSE(f.state->products()[0].menuImagePath.has_value());
    EXPECT_EQ(f.state->products()[1].menuImagePath, mine);
    EXPECT_FALSE(f.store.contains(QStringLiteral("loja_logo_path")));
    // Lying among the program's data is not enough to count as a picture: the store's own database
    // file must be turned down too.
    EXPECT_FALSE(isAppAssetFile(f.store.filePath()));
}

// --- hostile archives ---

struct Entry {
    QString name;
    QByteArray bytes;
    // The Unix mode of an entry in octal, file type included: 0100644 is an ordinary file, and one
    // case below uses 0120777, a symbolic link.
    quint32 mode = 0100644;
    // Null leaves the entry unencrypted.
    const char* password = nullptr;
};

QByteArray makeZip(const QList<Entry>& entries)
{
    // The buffer writes into this array. The archive has to be closed before the array is
    // returned, since closing writes the central directory, without which a reader finds no
    // entries.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    zip.open(QuaZip::mdCreate);
    for (const auto& e : entries) {
        QuaZipNewInfo info(e.name);
        // ZIP keeps Unix modes in the upper 16 bits of the external attributes, hence the shift.
        info.externalAttr = e.mode << 16;
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, info, e.password, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
        file.write(e.bytes);
        file.close();
    }
    zip.close();
    return bytes;
}

QByteArray manifestListing(const QStringList& archivePaths)
{
    // Each path is listed with the source path "/old/" plus itself. For "assets/x.png" this gives
    // "/old/assets/x.png", the very path the product in kPayload names, so that picture belongs to
    // the product. A listed name of another form gives a source path the product does not mention.
    Json assets = Json::array();
    for (const auto& p : archivePaths)
        assets.push_back(Json{{"kind", "product_image"}, {"sourcePath", "/old/" + p.toStdString()}, {"archivePath", p.toStdString()}});
    return QByteArray::fromStdString(Json{{"format", "mesavo_complete_backup"}, {"formatVersion", 1}, {"assets", assets}}.dump());
}

// The smallest payload that still restores one product with a picture.
const QByteArray kPayload = R"({"version":1,"catalog":[{"id":"x","name":"X","menuImagePath":"/old/assets/x.png"}]})";

struct HostileCase {
    const char* name;
    // A function and not the bytes themselves, so that an archive, some of them many megabytes
    // before packing, is built only when its own case runs.
    std::function<QByteArray()> bytes;
    const char* code; // expected BackupException code, or "" for a decoder error, or "ok" when it restores
};

class HostileArchiveTest : public BackupServiceTest, public ::testing::WithParamInterface<HostileCase> {};

// Runs one archive through a restore and checks the result in two ways. When the case expects an
// error, store, memory, notifications and the picture folder must be as before. When it expects
// "ok", the pictures must lie in the program's folders. In both cases nothing new may appear
// beside the documents folder.
TEST_P(HostileArchiveTest, LeavesStoreMemoryAndFoldersUnchangedOrStaysInside)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    const auto storeBefore = dumpStore(f.store);
    const auto memoryBefore = dumpMemory(state);
    // The folder above the documents folder is where an entry named with ".." would land if its
    // name were taken literally, so its listing is compared before and after.
    const QString parentOutside = QFileInfo(f.docs).absolutePath();
    const auto outsideBefore = QDir(parentOutside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const HostileCase& c = GetParam();
    // The file is handed over as raw bytes, without a pick. The restore has to do its own reading
    // and checking and cannot lean on what a pick would have done.
    backup::BackupPickedFile file;
    file.fileName = QStringLiteral("hostile.zip");
    file.bytes = c.bytes();
    // The order of the handlers matters: the specific type comes first. An error reaching the
    // second handler was thrown by a decoder and carries no code, which the cases mark with an
    // empty text.
    try {
        waitOrThrow(f.service->restorePickedBackup(state, file));
        EXPECT_STREQ(c.code, "ok");
    } catch (const BackupException& e) {
        EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << e.what();
    } catch (const std::exception& e) {
        EXPECT_STREQ(c.code, "") << e.what();
    }
    drainEvents();
    EXPECT_EQ(QDir(parentOutside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    if (QString::fromLatin1(c.code) != QLatin1String("ok")) {
        EXPECT_EQ(dumpStore(f.store), storeBefore);
        EXPECT_EQ(dumpMemory(state), memoryBefore);
        EXPECT_EQ(f.notifications, 0);
        EXPECT_TRUE(QDir(f.docs + "/restored_backup_assets").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    } else {
        // Whatever was written lies inside one restored folder, named by its last component only.
        for (const auto& p : state.products())
            if (p.menuImagePath)
                EXPECT_TRUE(isAppAssetFile(*p.menuImagePath)) << p.menuImagePath->toStdString();
    }
}

// Entries with odd names and the link entry are expected to restore, with the paths then checked
// by the test. HighRatioEntry packs 20 MiB of zeros (20 << 20 bytes), which deflate shrinks about
// a thousandfold, and OversizedManifest has 9 MiB of spaces; both must be refused. JunkManifest
// expects a plain decoder error, while PayloadThatFailsReading has a version given as text and so
// gets as far as the restore. NotAZip passes its length of 11 because the bytes only begin like an
// archive. The name of each case becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArchiveTest,
    ::testing::Values(
        HostileCase{"DotDotName",
                    [] { return makeZip({{"backup.json", kPayload}, {"manifest.json", manifestListing({"../x.png"})}, {"../x.png", "img"}}); },
                    "ok"},
        HostileCase{"AbsoluteName",
                    [] { return makeZip({{"backup.json", kPayload}, {"manifest.json", manifestListing({"/tmp/x.png"})}, {"/tmp/x.png", "img"}}); },
                    "ok"},
        HostileCase{"DotDotOnly",
                    [] { return makeZip({{"backup.json", kPayload}, {"manifest.json", manifestListing({"assets/.."})}, {"assets/..", "img"}}); },
                    "ok"},
        HostileCase{"SymlinkEntry",
                    [] { return makeZip({{"backup.json", kPayload}, {"manifest.json", manifestListing({"assets/x.png"})},
                                         {"assets/x.png", "/etc/passwd", 0120777}}); },
                    "ok"},
        HostileCase{"HighRatioEntry",
                    [] { return makeZip({{"backup.json", kPayload}, {"manifest.json", manifestListing({"assets/x.png"})},
                                         {"assets/x.png", QByteArray(20 << 20, '\0')}}); },
                    "invalid_format"},
        HostileCase{"OversizedManifest",
                    [] { return makeZip({{"backup.json", kPayload}, {"manifest.json", QByteArray(9 << 20, ' ')}}); },
                    "invalid_format"},
        HostileCase{"EncryptedPayload",
                    [] { return makeZip({{"backup.json", kPayload, 0100644, "secret"}}); }, "invalid_format"},
        HostileCase{"MissingPayload", [] { return makeZip({{"manifest.json", manifestListing({})}}); }, "invalid_format"},
        HostileCase{"EmptyPayload", [] { return makeZip({{"backup.json", ""}}); }, "invalid_format"},
        HostileCase{"JunkManifest", [] { return makeZip({{"backup.json", kPayload}, {"manifest.json", "{not json"}}); }, ""},
        HostileCase{"ArrayPayload", [] { return makeZip({{"backup.json", "[1,2]"}}); }, "invalid_format"},
        HostileCase{"PayloadThatFailsReading",
                    [] { return makeZip({{"backup.json", R"({"version":"1"})"}}); }, "restore_failed"},
        HostileCase{"NotAZip", [] { return QByteArray("PK\x03\x04garbage", 11); }, "invalid_format"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// --- failures during the restore ---

class InjectedFailureTest : public BackupServiceTest, public ::testing::WithParamInterface<backup::RestoreStage> {};

// Makes the restore fail at a chosen stage and checks that nothing of it remains. The target has a
// store name and no catalog, so a restored product or setting that slipped through would show in
// the dumps.
TEST_P(InjectedFailureTest, ChangesNothingAndRemovesTheExtractedPictures)
{
    QString packagePath;
    DataFolder source;
    seedStore(source);
    {
        auto& s = source.load();
        packagePath = source.dir.filePath(QStringLiteral("b.zip"));
        source.dialogs->save = packagePath;
        waitOrThrow(source.service->saveCompleteBackupAs(s));
    }
    DataFolder f;
    f.store.setString(QStringLiteral("loja_nome"), QStringLiteral("Outra"));
    auto& state = f.load();
    const auto storeBefore = dumpStore(f.store);
    const auto memoryBefore = dumpMemory(state);
    const auto stage = GetParam();
    // The restorer calls the hook at every stage; the hook throws only at the one under test. It
    // copies the stage, so it does not depend on the local variable.
    f.service->restorer().stageHook = [stage](backup::RestoreStage s) {
        if (s == stage)
            throw std::runtime_error("injected");
    };
    f.dialogs->open = packagePath;
    const auto picked = waitOrThrow(f.service->pickBackupFileForRestore());
    try {
        waitOrThrow(f.service->restorePickedBackup(state, *picked));
        FAIL();
    } catch (const BackupException& e) {
        // Whatever is thrown inside is wrapped in a BackupException with the code
        // "restore_failed", and its own text is kept at the end of the message.
        EXPECT_STREQ(e.what(), "BackupException(restore_failed): Falha durante restauração: injected");
    }
    drainEvents();
    EXPECT_EQ(dumpStore(f.store), storeBefore);
    EXPECT_EQ(dumpMemory(state), memoryBefore);
    EXPECT_EQ(f.notifications, 0);
    // This matters most for the assetsMoved stage, where the pictures are already in their final
    // place and have to be taken away again.
    EXPECT_TRUE(QDir(f.docs + "/restored_backup_assets").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The stages run from the decoded payload to the moved pictures, so the failure is tried with
// nothing prepared, with the changes planned, with the batch ready and with files on disk.
INSTANTIATE_TEST_SUITE_P(Stages, InjectedFailureTest,
                         ::testing::Values(backup::RestoreStage::decoded, backup::RestoreStage::planned,
                                           backup::RestoreStage::batchBuilt, backup::RestoreStage::assetsMoved));

// Unlike the injected failures, this one comes from the database during the write itself. It tests
// that earlier writes of the same transaction are undone and that memory is replaced only when the
// commit has succeeded.
TEST_F(BackupServiceTest, ACommitThatReallyFailsChangesNothing)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    const Json payload = waitOrThrow(f.service->buildBackupPayload(state));
    // SQLite itself refuses the restore's last write, so the whole transaction rolls back.
    {
        // The trigger raises an error when the time of the last restore is inserted. The store has
        // never recorded one, so that write is an insert and sets the trigger off.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t28_trigger"));
        db.setDatabaseName(f.store.filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse_restore BEFORE INSERT ON prefs WHEN NEW.key = "
                                          "'last_restore_epoch_ms' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t28_trigger"));
    // Empties the catalog and the orders, so that the payload differs from the store. Restoring an
    // identical payload would look unchanged even if part of it had been written.
    Json changed = payload;
    changed["catalog"] = Json::array();
    changed["orders"] = Json::array();
    // Taken after the trigger was created, so the comparison covers the restore alone.
    const auto storeBefore = dumpStore(f.store);
    const auto memoryBefore = dumpMemory(state);
    EXPECT_THROW(waitOrThrow(f.service->restorer().restorePayload(state, changed)), BackupException);
    drainEvents();
    EXPECT_EQ(dumpStore(f.store), storeBefore);
    EXPECT_EQ(dumpMemory(state), memoryBefore);
    EXPECT_EQ(f.notifications, 0);
}

// --- reading rules, log, status ---

TEST_F(BackupServiceTest, ReadingRulesOfTheRestore)
{
    DataFolder f;
    f.store.setString(QStringLiteral("loja_nome"), QStringLiteral("Local"));
    auto& state = f.load();
    Json payload = Json::parse(R"({
        "version": 2,
        "categories": [{"id":"c","name":"C","type":3,"sortOrder":2.0}, {"name":"no id"}, 5, {"id":7,"name":null}],
        "catalog": [{"id":"p","name":"P","saleMode":"  WEIGHT ","menuImagePath":"   "}],
        "orders": [{"broken": true}],
        "globals": {"minNegativeStock": -7},
        "storeInfo": {"name": "", "logoPath": null}
    })");
    // One readable order is added beside the broken one. A list in which no record reads makes the
    // restore refuse the payload, as the broken payload cases show, while a single bad record
    // among good ones is skipped.
    GenericOrder kept(QStringLiteral("o9"), QStringLiteral("Mesa 9"), GenericOrderType::mesa);
    payload["orders"].push_back(kept.toJson());
    const auto outcome = waitOrThrow(f.service->restorer().restorePayload(state, payload));
    // The count adds up as follows: the category without an id and the bare 5 are skipped, and so
    // is the order {"broken": true}. The category with the number 7 as its id is read and not
    // counted.
    EXPECT_EQ(outcome.skippedRecords, 3); // two categories, one order
    ASSERT_EQ(state.genericOrders().size(), 1);
    EXPECT_EQ(state.genericOrders()[0]->id, QStringLiteral("o9"));
    ASSERT_EQ(state.categories().size(), 2);
    // A type given as a number falls back to the ordinary category type, and the sort order
    // written as 2.0 is not taken as a whole number, so it becomes 0.
    EXPECT_EQ(state.categories()[0].type, CategoryType::principal);
    EXPECT_EQ(state.categories()[0].sortOrder, 0);
    // A number as id reads as its text; a null name as no name.
    EXPECT_EQ(state.categories()[1].id, QStringLiteral("7"));
    EXPECT_EQ(state.categories()[1].name, QString());
    ASSERT_EQ(state.products().size(), 1);
    // The sale mode is read without regard to capitals or surrounding spaces: "  WEIGHT " gives
    // weight. Below, an absent "active" reads as true and a picture path of spaces as none.
    EXPECT_EQ(state.products()[0].saleMode, ProductSaleMode::weight);
    EXPECT_TRUE(state.products()[0].active);
    EXPECT_FALSE(state.products()[0].menuImagePath.has_value());
    EXPECT_EQ(state.minNegativeWeightStock(), -7);
    EXPECT_EQ(state.productionSectors().size(), 2); // the defaults
    // The backup's store name is empty, and an empty name does not overwrite the local one.
    EXPECT_EQ(f.store.getString(QStringLiteral("loja_nome")), QStringLiteral("Local"));
    EXPECT_TRUE(f.service->getRecentLogs().join('\n').contains(
        QString::fromUtf8("Versão de backup desconhecida: 2, tentando restaurar mesmo assim")));
}

// --- a restore that cannot be right ---

// The fixture's own payload with one key replaced: the layout is right, a value has another type than the
// writer gives it, or a list holds nothing that reads.
struct BrokenPayloadCase {
    const char* name;
    // Changes a freshly built, valid payload in place. Each case spoils one spot, so a refusal can
    // be put down to that spot.
    std::function<void(Json&)> breakIt;
};

class BrokenPayloadTest : public BackupServiceTest, public ::testing::WithParamInterface<BrokenPayloadCase> {};

// Every case must be refused with the same code and cause before the first write. The payload goes
// in both directly and as a file, since the two ways enter the restore at different points.
TEST_P(BrokenPayloadTest, IsRefusedBeforeAnythingChanges)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    Json payload = waitOrThrow(f.service->buildBackupPayload(state));
    GetParam().breakIt(payload);
    // Lets work still pending from loading finish first. A late write would otherwise change the
    // store between the reading here and the comparison after the restore.
    drainEvents();
    // The raw file is compared besides the dump, which is stricter: a write that was made and then
    // undone could leave equal contents but different bytes.
    const QByteArray fileBefore = storeFileBytes(f.store);
    const auto storeBefore = dumpStore(f.store);
    const auto memoryBefore = dumpMemory(state);

    // Restored as a picked ".json" file and as the drive copy's payload.
    backup::BackupPickedFile file;
    file.fileName = QStringLiteral("broken.json");
    file.bytes = QByteArray::fromStdString(json::compact(payload));
    // The first round restores the payload itself, the second the same payload as the text of a
    // picked file. Because the first must change nothing, the second starts from the same state.
    for (int viaFile = 0; viaFile < 2; ++viaFile) {
        try {
            if (viaFile)
                waitOrThrow(f.service->restorePickedBackup(state, file));
            else
                waitOrThrow(f.service->restorer().restorePayload(state, payload));
            // Does not stop the test, so the checks below still tell what the unexpected restore
            // changed.
            ADD_FAILURE() << "restored";
        } catch (const BackupException& e) {
            EXPECT_EQ(e.code(), "restore_failed") << e.what();
            EXPECT_EQ(e.cause(), "invalid_content") << e.what();
        }
        drainEvents();
        EXPECT_EQ(storeFileBytes(f.store), fileBefore);
        EXPECT_EQ(dumpStore(f.store), storeBefore);
        EXPECT_EQ(dumpMemory(state), memoryBefore);
        EXPECT_EQ(f.notifications, 0);
        EXPECT_FALSE(f.service->getLastRestoreTime().has_value());
    }
}

// The cases fall into three kinds: a key of the wrong type, such as orders given as text; a list
// with entries of which none can be read, such as customers [1, 2, 3]; and a single setting with a
// wrong type or range, such as a paper width of 999. The closing hour "23" as text is refused too:
// settings are not converted the way a numeric record id is.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPayloadTest,
    ::testing::Values(
        BrokenPayloadCase{"OrdersAsText", [](Json& p) { p["orders"] = "muitos"; }},
        BrokenPayloadCase{"CatalogAsNumber", [](Json& p) { p["catalog"] = 5; }},
        BrokenPayloadCase{"CashSessionsAsObject", [](Json& p) { p["cashSessions"] = Json{{"cs1", Json::object()}}; }},
        BrokenPayloadCase{"CustomersWithoutARecord", [](Json& p) { p["customers"] = Json::array({1, 2, 3}); }},
        BrokenPayloadCase{"StoreInfoAsList", [](Json& p) { p["storeInfo"] = Json::array({"x"}); }},
        BrokenPayloadCase{"ServiceFeeAsText", [](Json& p) { p["serviceFeeConfig"] = "10%"; }},
        BrokenPayloadCase{"GlobalsAsList", [](Json& p) { p["globals"] = Json::array(); }},
        BrokenPayloadCase{"CountersAsNumber", [](Json& p) { p["orderNumberSequences"] = 3; }},
        BrokenPayloadCase{"OrderItemsAsObject", [](Json& p) { p["orderItems"] = Json::object(); }},
        BrokenPayloadCase{"OrdersOfWhichNoneReads", [](Json& p) { p["orders"] = Json::array({Json{{"broken", true}}}); }},
        BrokenPayloadCase{"PaymentMethodsOfWhichNoneReads", [](Json& p) { p["paymentMethods"] = Json::array({1, " "}); }},
        BrokenPayloadCase{"PrinterSettingsAsText", [](Json& p) { p["printerSettings"] = "x"; }},
        BrokenPayloadCase{"PaperWidthOutOfRange", [](Json& p) { p["printerSettings"]["paperWidth"] = 999; }},
        BrokenPayloadCase{"ReminderHourAsText", [](Json& p) { p["cashReminders"]["closingHour"] = "23"; }},
        BrokenPayloadCase{"TeamAsNumber", [](Json& p) { p["waiters"]["team"] = 3; }},
        BrokenPayloadCase{"TeamOfWhichNoneReads", [](Json& p) { p["waiters"]["team"] = Json::array({Json{{"name", "Ana"}}}); }},
        BrokenPayloadCase{"CoverAsNumber", [](Json& p) { p["menuCoverPath"] = 5; }}),
    [](const ::testing::TestParamInfo<BrokenPayloadCase>& info) { return std::string(info.param.name); });

// The contents are checked while picking, so the user learns of a bad file before being asked to
// confirm a restore. The error is the one for a failed pick, and its cause names the real reason.
// The category in the file would be read without trouble; the catalog is what the log reports.
TEST_F(BackupServiceTest, APickOfWrongTypesFailsBeforeTheConfirmation)
{
    DataFolder f;
    f.load();
    const QString path = f.dir.filePath(QStringLiteral("wrong.json"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(R"({"orders":"muitos","catalog":5,"categories":[{"id":7,"name":null}]})");
    out.close();
    f.dialogs->open = path;
    try {
        waitOrThrow(f.service->pickBackupFileForRestore());
        FAIL();
    } catch (const BackupException& e) {
        EXPECT_EQ(e.code(), "backup_pick_failed");
        EXPECT_EQ(e.cause(), "invalid_content");
    }
    EXPECT_TRUE(f.service->getRecentLogs().join('\n').contains(QString::fromUtf8("Conteúdo inesperado em \"catalog\"")));
}

// Records that do not read are left out and counted; the rest restores. Lines filed under an order the
// backup does not restore are not stored.
TEST_F(BackupServiceTest, UnreadableRecordsAreSkippedCountedAndTheirOrphanLinesNotStored)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    Json payload = waitOrThrow(f.service->buildBackupPayload(state));
    payload["orders"].push_back(Json{{"broken", true}});                       // 1
    payload["orders"].push_back("not an order");                                 // 2
    // The order "gone" is in no list of the payload, so these lines have no order to belong to.
    // They are counted as one skipped record.
    payload["orderItems"].push_back(Json{{"orderId", "gone"}, {"items", Json::array({GenericOrderItem().toJson()})}}); // 3
    payload["cashSessions"].push_back(Json{{"id", 5}, {"openedAt", "never"}});    // 4
    payload["customers"].push_back(Json{{"n", "Sem id"}, {"a", "Rua B"}});        // 5
    // A good record after a bad one, which shows that reading goes on past the record it leaves
    // out.
    payload["customers"].push_back(Json{{"i", "c2"}, {"n", "Bia"}});
    payload["deliveryCouriers"].push_back(Json{{"name", "Sem id"}});              // 6
    payload["waiters"]["team"] = Json::array({Json{{"id", "w1"}, {"name", "Jo"}}, Json{{"name", "Sem id"}}}); // 7

    const auto outcome = waitOrThrow(f.service->restorer().restorePayload(state, payload));
    // One for each numbered line above: two orders, one set of lines, one cash session, one
    // customer, one courier and one team member. The customer "c2" and the member "w1" are read
    // and do not count.
    EXPECT_EQ(outcome.skippedRecords, 7);
    EXPECT_TRUE(f.service->getRecentLogs().join('\n').contains(QStringLiteral("Registros ignorados: 7"))) <<
        f.service->getRecentLogs().join('\n').toStdString();

    EXPECT_EQ(state.genericOrders().size(), 2);
    EXPECT_FALSE(state.genericOrderItems().contains(QStringLiteral("gone")));
    EXPECT_EQ(state.genericOrderItems().size(), 2);
    const StoredOrdersReader stored(f.store);
    const QStringList storedOrders = stored.forEachOrder([](const GenericOrder&) {});
    QStringList storedLines;
    stored.forEachItems(storedOrders, [&](const QString& id, const QList<GenericOrderItem>&) { storedLines << id; });
    EXPECT_EQ(storedOrders.size(), 2);
    // The ids that have lines must equal the stored order ids, in the same sequence. Each of the
    // two orders kept its lines and no others were stored.
    EXPECT_EQ(storedLines, storedOrders);

    const auto customers = CustomerPersistence(f.store).load();
    ASSERT_EQ(customers.size(), 2);
    EXPECT_EQ(customers[1].id, QStringLiteral("c2"));
    EXPECT_EQ(state.cashSessions().size(), 1);
    EXPECT_EQ(DeliveryCourierPersistence(f.store).load().size(), 1);
    ASSERT_EQ(state.waiterCommissionMembers().size(), 1);
}

// --- the settings a new computer needs ---

void seedLocalSettings(DataFolder& f)
{
    // Sets the preferences carried by the newer payload keys to recognisable values. The third
    // footer line stays unset, so that the tests can also follow a setting the source does not
    // have. Call it before load(), as with the other seed.
    auto& s = f.store;
    s.setString(prefkeys::desktopWindowsPrinterUrl, QStringLiteral("caixa_termica"));
    s.setInt(QStringLiteral("cupom_largura"), 42);
    s.setBool(QStringLiteral("loja_footer_enabled"), true);
    s.setBool(QStringLiteral("loja_footer_rotate"), false);
    s.setString(QStringLiteral("loja_footer1"), QStringLiteral("Volte sempre"));
    s.setString(QStringLiteral("loja_footer2"), QStringLiteral("Obrigado"));
    s.setBool(QStringLiteral("loja_legal_enabled"), true);
    s.setString(QStringLiteral("loja_legal_text"), QStringLiteral("Sem valor fiscal"));
    s.setString(prefkeys::productionDefaultPrinter, QStringLiteral("cozinha_termica"));
    s.setString(prefkeys::productionSectorPrinters, QStringLiteral(R"({"kitchen":"cozinha_termica","beverages":"bar"})"));
    s.setBool(QStringLiteral("cash_reminders_enabled_v1"), false);
    s.setInt(QStringLiteral("cash_reminders_warning_hours_v1"), 10);
    s.setBool(QStringLiteral("cash_reminders_overnight_v1"), false);
    s.setInt(QStringLiteral("cash_reminders_closing_hour_v1"), 23);
    s.setInt(QStringLiteral("cash_reminders_closing_minute_v1"), 30);
    s.setInt(QStringLiteral("trust_period_hours"), 24);
    s.setBool(prefkeys::waiterPaymentsEnabled, false);
    // One member has an alias and a whole rate, the other no alias and a rate of 7.5, so both an
    // empty alias list and a fraction have to survive the trip.
    WaiterCommissionRepository(s).save({WaiterCommissionMember{QStringLiteral("w1"), QStringLiteral("Joao"), {QStringLiteral("Jo")}, 10},
                                        WaiterCommissionMember{QStringLiteral("w2"), QStringLiteral("Maria"), {}, 7.5}});
    s.setString(prefkeys::businessCurrencyCode, QStringLiteral("EUR"));
    s.setString(prefkeys::appLocaleCode, QStringLiteral("es"));
    s.setString(QStringLiteral("loja_cover_path"), f.writeDoc(QStringLiteral("loja_cover_1.JPG"), "COVERDATA"));
    // What belongs to the machine.
    s.setString(backup::statuskeys::syncedFolder, f.dir.path());
    s.setString(QStringLiteral("trusted_devices"), QStringLiteral("[]"));
}

// The preferences the new keys carry (the cover's path aside), as text.
QMap<QString, QString> localSettingsOf(const PreferenceStore& store)
{
    static const QStringList keys{prefkeys::desktopWindowsPrinterUrl, "cupom_largura", "loja_footer_enabled",
                                  "loja_footer_rotate", "loja_footer1", "loja_footer2", "loja_footer3",
                                  "loja_legal_enabled", "loja_legal_text", prefkeys::productionDefaultPrinter,
                                  prefkeys::productionSectorPrinters, "cash_reminders_enabled_v1",
                                  "cash_reminders_warning_hours_v1", "cash_reminders_overnight_v1",
                                  "cash_reminders_closing_hour_v1", "cash_reminders_closing_minute_v1",
                                  "trust_period_hours", prefkeys::waiterPaymentsEnabled,
                                  prefkeys::waiterCommissionMembers, prefkeys::businessCurrencyCode,
                                  prefkeys::appLocaleCode};
    // Unset keys are entered as "(absent)" and not left out. A setting present on one side only
    // then shows up as a difference, also in the printed failure.
    const auto all = dumpStore(store);
    QMap<QString, QString> out;
    for (const auto& key : keys)
        out.insert(key, all.value(key, QStringLiteral("(absent)")));
    return out;
}

QString savePackage(DataFolder& source)
{
    // Uses the state the data folder already holds, so load() has to be called first. It returns
    // the path the fake dialog was told to answer with.
    const QString path = source.dir.filePath(QStringLiteral("backup.zip"));
    source.dialogs->save = path;
    waitOrThrow(source.service->saveCompleteBackupAs(*source.state));
    return path;
}

// Takes one package through a failing restore and then a successful one on the same target. The
// first must leave all settings alone, the second must copy them all, and the settings tied to the
// computer must stay local both times.
TEST_F(BackupServiceTest, ThePackagesSettingsRestoreAllOrNothing)
{
    DataFolder source;
    seedStore(source);
    seedLocalSettings(source);
    source.load();
    drainEvents();
    const QString package = savePackage(source);
    // Read after loading and after the pending events, so it includes anything that starting the
    // state wrote to the store.
    const auto expected = localSettingsOf(source.store);

    DataFolder target;
    // The target starts with values that differ from the source: a receipt width of 32 against 42,
    // and a third footer line that the source has never set.
    target.store.setInt(QStringLiteral("cupom_largura"), 32);
    target.store.setString(QStringLiteral("loja_footer3"), QStringLiteral("Local"));
    target.store.setString(backup::statuskeys::syncedFolder, QStringLiteral("local-folder"));
    target.store.setString(QStringLiteral("trusted_devices"), QStringLiteral("[{\"deviceId\":\"local\"}]"));
    auto& state = target.load();
    int trustReloads = 0;
    // Counts how often the service reports a restored trust period. It must be silent after the
    // failed restore and speak once after the good one.
    target.service->setTrustPeriodRestoredHook([&] { ++trustReloads; });
    target.dialogs->open = package;
    const auto picked = waitOrThrow(target.service->pickBackupFileForRestore());
    ASSERT_TRUE(picked);

    // A failure at the last step leaves every one of them as it was.
    const auto before = dumpStore(target.store);
    const auto memoryBefore = dumpMemory(state);
    // The hook fires once the pictures are in place, the last stage before the settings are
    // written. The failure is reported with the cause "write_failed", unlike a payload refused for
    // its contents.
    target.service->restorer().stageHook = [](backup::RestoreStage s) {
        if (s == backup::RestoreStage::assetsMoved)
            throw std::runtime_error("injected");
    };
    try {
        waitOrThrow(target.service->restorePickedBackup(state, *picked));
        FAIL();
    } catch (const BackupException& e) {
        EXPECT_EQ(e.cause(), "write_failed");
    }
    EXPECT_EQ(dumpStore(target.store), before);
    EXPECT_EQ(dumpMemory(state), memoryBefore);
    EXPECT_EQ(trustReloads, 0);

    // Clears the hook and uses the same pick again: a failed restore must leave the picked file
    // fit for a second attempt.
    target.service->restorer().stageHook = {};
    waitOrThrow(target.service->restorePickedBackup(state, *picked));
    drainEvents();
    EXPECT_EQ(localSettingsOf(target.store), expected);
    // Unset on the source, unset here: the restore mirrors the source's settings.
    EXPECT_FALSE(target.store.contains(QStringLiteral("loja_footer3")));
    EXPECT_EQ(trustReloads, 1);
    // Memory holds them at once.
    ASSERT_EQ(state.waiterCommissionMembers().size(), 2);
    // The team is read from the state and not from the store here, so the restore has to update
    // the running program and not only the file.
    EXPECT_EQ(state.waiterCommissionMembers()[0].aliases, QStringList({"Jo"}));
    EXPECT_FALSE(state.waiterPaymentsEnabled());
    EXPECT_EQ(state.businessCurrencyCode(), QStringLiteral("EUR"));
    EXPECT_EQ(state.appLocaleCode(), QStringLiteral("es"));
    // The cover came with the package and lies beside the other restored pictures.
    const QString cover = target.store.getString(QStringLiteral("loja_cover_path")).value_or(QString());
    EXPECT_TRUE(cover.startsWith(target.docs + "/restored_backup_assets/")) << cover.toStdString();
    QFile coverFile(cover);
    ASSERT_TRUE(coverFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(coverFile.readAll(), QByteArray("COVERDATA"));
    // What belongs to the machine stays.
    EXPECT_EQ(target.store.getString(backup::statuskeys::syncedFolder), QStringLiteral("local-folder"));
    EXPECT_EQ(target.store.getString(QStringLiteral("trusted_devices")), QStringLiteral("[{\"deviceId\":\"local\"}]"));

    // A fresh state over the restored store reads the same settings.
    AppState fresh(target.store);
    waitOrThrow(fresh.initialize());
    drainEvents();
    EXPECT_EQ(fresh.waiterCommissionMembers(), state.waiterCommissionMembers());
    EXPECT_EQ(fresh.businessCurrencyCode(), QStringLiteral("EUR"));
    fresh.dispose();
}

// A package written without the five newer keys must not touch the settings they stand for. An
// absent key means "keep what is here", in contrast to a key that is present with a value missing
// inside, which clears the local value as the previous test shows.
TEST_F(BackupServiceTest, AnOlderPackageRestoresAsBeforeAndLeavesTheLocalSettings)
{
    DataFolder source;
    seedStore(source, false);
    seedLocalSettings(source);
    auto& sourceState = source.load();
    drainEvents();
    Json payload = waitOrThrow(source.service->buildBackupPayload(sourceState));
    // Turns a current payload into one of the older form by removing the keys. Everything else in
    // it stays as the writer made it.
    for (const char* key : {"printerSettings", "cashReminders", "waiters", "localization", "menuCoverPath"})
        payload.erase(key);

    DataFolder target;
    seedLocalSettings(target);
    // Both sides were seeded alike, so these three lines make the target different in width,
    // language and second footer line. Otherwise copying the source's settings over would go
    // unnoticed.
    target.store.setInt(QStringLiteral("cupom_largura"), 32);
    target.store.setString(prefkeys::appLocaleCode, QStringLiteral("fr"));
    target.store.remove(QStringLiteral("loja_footer2"));
    const QString localCover = target.store.getString(QStringLiteral("loja_cover_path")).value_or(QString());
    auto& state = target.load();
    drainEvents();
    const auto localBefore = localSettingsOf(target.store);
    const auto teamBefore = state.waiterCommissionMembers();
    waitOrThrow(target.service->restorer().restorePayload(state, payload));
    EXPECT_EQ(localSettingsOf(target.store), localBefore);
    EXPECT_EQ(state.waiterCommissionMembers(), teamBefore);
    EXPECT_EQ(state.appLocaleCode(), QStringLiteral("fr"));
    EXPECT_EQ(target.store.getString(QStringLiteral("loja_cover_path")), localCover);
    // The business data restored as before.
    EXPECT_EQ(state.products().size(), 2);
    EXPECT_EQ(state.genericOrders().size(), 2);
    EXPECT_EQ(target.store.getString(QStringLiteral("loja_nome")), QStringLiteral("Cantina"));
}

// Compares the two ways a cover can travel. The package contains the picture, so the cover is
// restored. The drive copy is a payload without pictures and names only a path on the source,
// which means nothing in another data folder and is dropped with a line in the log.
TEST_F(BackupServiceTest, TheMenuCoverTravelsAsTheLastAssetAndTheDriveCopyCarriesItsPathOnly)
{
    DataFolder source;
    seedStore(source);
    const QString coverPath = source.writeDoc(QStringLiteral("loja_cover_7.PNG"), "COVER");
    source.store.setString(QStringLiteral("loja_cover_path"), coverPath);
    auto& state = source.load();
    const QString package = savePackage(source);
    // The cover continues the running number after the logo and the photo, so it becomes
    // cover-003, with its extension in small letters.
    EXPECT_EQ(runTool({"unzip", "-Z1", package}).split('\n', Qt::SkipEmptyParts),
              QStringList({"backup.json", "manifest.json", "assets/logo-001.png", "assets/product-002.jpg",
                           "assets/cover-003.png"}));
    const QString manifest = runTool({"unzip", "-p", package, "manifest.json"});
    const Json assets = Json::parse(manifest.toStdString())["assets"];
    ASSERT_EQ(assets.size(), 3u);
    // The cover's manifest entry also names the preference that holds its path.
    EXPECT_EQ(assets[2], Json({{"kind", "menu_cover"}, {"sourcePath", coverPath.toStdString()},
                               {"archivePath", "assets/cover-003.png"}, {"prefKey", "loja_cover_path"}}));

    // The drive copy: the path alone, kept on restore only where it is one of the program's own files.
    const auto text = waitOrThrow(source.service->buildBackupPayloadText(state));
    const Json drive = Json::parse(text.text.toStdString());
    EXPECT_EQ(drive["menuCoverPath"], coverPath.toStdString());
    DataFolder target;
    auto& targetState = target.load();
    // The path exists, but in the source's folder and not in the target's, so the setting remains
    // unset after this restore. The package restore below runs on the same target and therefore
    // starts without a cover.
    waitOrThrow(target.service->restorer().restorePayload(targetState, drive));
    EXPECT_FALSE(target.store.contains(QStringLiteral("loja_cover_path")));
    EXPECT_TRUE(target.service->getRecentLogs().join('\n').contains(QStringLiteral("Capa ignorada fora das pastas do app")));

    // The package brings the picture itself.
    target.dialogs->open = package;
    const auto picked = waitOrThrow(target.service->pickBackupFileForRestore());
    waitOrThrow(target.service->restorePickedBackup(targetState, *picked));
    const QString restored = target.store.getString(QStringLiteral("loja_cover_path")).value_or(QString());
    EXPECT_TRUE(restored.startsWith(target.docs + "/restored_backup_assets/")) << restored.toStdString();
    EXPECT_TRUE(restored.endsWith("/cover-003.png"));
    EXPECT_TRUE(isAppAssetFile(restored));
}

// Writes 60 numbered lines, 0 to 59. The last fifty are 10 to 59, so the first one left must be
// "linha 10". Clearing the log leaves one line that says so, not an empty log.
TEST_F(BackupServiceTest, LogKeepsTheLastFiftyLines)
{
    backup::BackupLog log;
    for (int i = 0; i < 60; ++i)
        log.log(QStringLiteral("linha %1").arg(i));
    const auto lines = log.recent();
    ASSERT_EQ(lines.size(), 50);
    EXPECT_TRUE(lines.first().endsWith(": linha 10"));
    // Each line begins with the clock's time, which stands still here, followed by a colon.
    EXPECT_TRUE(lines.last().startsWith("2026-03-05T14:07:09.123: "));
    log.clear();
    ASSERT_EQ(log.recent().size(), 1);
    EXPECT_TRUE(log.recent()[0].endsWith(QString::fromUtf8("Logs de diagnóstico limpos")));
    EXPECT_STREQ(BackupException("not_found", "Nenhum backup encontrado.").what(),
                 "BackupException(not_found): Nenhum backup encontrado.");
}

// The file is valid JSON, but a list where an object is needed. The outer error tells that picking
// failed, its message contains the full text of the inner one, and its cause is the inner code.
TEST_F(BackupServiceTest, PickingFailuresWrapTheInnerText)
{
    DataFolder f;
    f.load();
    const QString path = f.dir.filePath(QStringLiteral("array.json"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write("[1]");
    out.close();
    f.dialogs->open = path;
    try {
        waitOrThrow(f.service->pickBackupFileForRestore());
        FAIL();
    } catch (const BackupException& e) {
        EXPECT_EQ(e.code(), "backup_pick_failed");
        EXPECT_EQ(e.message(), "Falha ao selecionar backup: BackupException(invalid_format): Formato invalido do backup.");
        EXPECT_EQ(e.cause(), "invalid_format");
    }
    // With no path to answer, the dialog counts as cancelled. That is a normal end of picking and
    // gives no value, not an exception.
    f.dialogs->open.reset();
    EXPECT_FALSE(waitOrThrow(f.service->pickBackupFileForRestore()).has_value());
}

// The pick reads and parses on a worker: the window's events run meanwhile.
TEST_F(BackupServiceTest, APickLeavesTheEventLoopRunningWhileItReads)
{
    DataFolder source;
    seedStore(source, false);
    auto& state = source.load();
    const QString path = source.dir.filePath(QStringLiteral("backup.zip"));
    source.dialogs->save = path;
    waitOrThrow(source.service->saveCompleteBackupAs(state));
    source.dialogs->open = path;
    // No events are run between the call and the check. Reading on the calling thread would hand
    // back a finished result here.
    auto pick = source.service->pickBackupFileForRestore();
    EXPECT_FALSE(pick.isReady());
    const auto picked = waitOrThrow(std::move(pick));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->orderCount, 2);
}

// An installation without a drive client has no cloud copy to make, find or restore: each says so, and none of
// it is a backup problem (a healthy local backup stays healthy in the diagnostics).
TEST_F(BackupServiceTest, WithoutADriveClientTheCloudSaysItIsNotConfigured)
{
    DataFolder f;
    auto& state = f.load();
    // The account entries of an earlier link are present although there is no drive client. The
    // test can thus see that the answers depend on the client and not on these entries, and that
    // signing out still removes the authorised one.
    f.store.setString(QStringLiteral("gdrive_confirmed_email_v1"), QStringLiteral("a@b.c"));
    f.store.setString(QStringLiteral("gdrive_authed_email_v1"), QStringLiteral("a@b.c"));
    EXPECT_FALSE(f.service->driveConfigured());
    // Waits for a task and gives back the code of its BackupException, or a fixed text if it
    // succeeds. Both returns must be QString, since the lambda's return type is deduced. The task
    // is moved in and used up.
    const auto notConfigured = [](auto task) {
        try {
            waitOrThrow(std::move(task));
        } catch (const BackupException& e) {
            return e.code();
        }
        return QStringLiteral("no failure");
    };
    EXPECT_EQ(notConfigured(f.service->createBackup(state)), QStringLiteral("drive_not_configured"));
    EXPECT_EQ(notConfigured(f.service->restoreBackup(state)), QStringLiteral("drive_not_configured"));
    // Creating and restoring fail with a code, but asking for a remote copy is an ordinary
    // question: it answers that none exists and that nothing is configured, and leaves no issue
    // behind.
    const auto remote = waitOrThrow(f.service->checkRemoteBackup());
    EXPECT_FALSE(remote.exists);
    EXPECT_FALSE(remote.configured);
    EXPECT_FALSE(f.service->status().lastRemoteCheck().message.has_value());
    EXPECT_FALSE(f.service->status().lastIssueMessage().has_value());
    EXPECT_FALSE(f.service->status().lastIssueAtMs().has_value());
    EXPECT_FALSE(waitOrThrow(f.service->linkAccountInteractive()).has_value());
    EXPECT_FALSE(f.service->status().lastIssueMessage().has_value());
    EXPECT_TRUE(f.service->getRecentLogs().join('\n').contains(
        QString::fromUtf8("checkRemoteBackup: backup na nuvem não configurado nesta instalação")));
    waitOrThrow(f.service->signOut());
    EXPECT_FALSE(f.service->getAuthedEmail().has_value());
    EXPECT_FALSE(f.store.contains(QStringLiteral("gdrive_authed_email_v1")));
}

// A message of nothing but spaces counts as no issue. The message and its time are removed
// together, so no time is left standing without a message to go with it.
TEST_F(BackupServiceTest, LastIssueOfOnlySpacesRemovesBothKeys)
{
    DataFolder f;
    backup::BackupStatusStore status(f.store);
    status.setLastIssue(QStringLiteral("Falha X"));
    EXPECT_TRUE(status.lastIssueAtMs().has_value());
    status.setLastIssue(QStringLiteral("   "));
    EXPECT_FALSE(status.lastIssueMessage().has_value());
    EXPECT_FALSE(status.lastIssueAtMs().has_value());
}

} // namespace
} // namespace mesavo::test
