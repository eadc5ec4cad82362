#include "backup_fixture.h"

#include "backup/backup_archive_reader.h"
#include "backup/backup_exception.h"
#include "backup/backup_log.h"
#include "backup/backup_package_writer.h"
#include "models/clock.h"
#include "state/store/global_settings.h"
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

const LocalDateTime kNow = LocalDateTime::fromParts(2026, 3, 5, 14, 7, 9, 123);

// A small store: two categories (one pizza with its configuration), two products with a photo, tables,
// two orders with lines, a cash session, customers, couriers, history, the store profile and the fee.
void seedStore(DataFolder& f, bool withPictures = true)
{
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
    o1->orderNumber = 1;
    auto o2 = std::make_shared<GenericOrder>(QStringLiteral("o2"), QStringLiteral("Balcao"), GenericOrderType::balcao,
                                             GenericOrderStatus::closed, std::nullopt, kNow);
    o2->orderNumber = 2;
    GenericOrderItem line;
    line.productId = burger.id;
    line.quantity = 2;
    line.unitPrice = 25.5;
    OrdersRepository(store).saveNow({o1, o2}, OrderItemsById{{o1->id, {line}}, {o2->id, {line, line}}});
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
    store.setBool(QStringLiteral("loja_cnpj_enabled"), false);
    store.setString(prefkeys::serviceFeeConfig, QStringLiteral("{\"mode\":\"global\",\"global\":10,\"byType\":{}}"));
}

class BackupServiceTest : public ::testing::Test {
protected:
    ScopedLocale locale{QStringLiteral("pt_BR")};
    ScopedCurrency currency{std::nullopt};
    ScopedManualClock clock{kNow};
};

QString runTool(const QStringList& args)
{
    QProcess p;
    p.start(args.first(), args.mid(1));
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Storage never keeps a category's pizza configuration (the full category record has no such key); only a
// catalog taken from a backup carries one in memory, and the payload writes the catalog from memory.
void givePizzaCategoryItsConfigInMemory(AppState& state)
{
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
    return QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QStringLiteral("data/fixture_payload.json"));
}

TEST_F(BackupServiceTest, PayloadKeepsTheWritersOrderAndTwoBuildsDifferOnlyInCreatedAt)
{
    DataFolder f;
    seedStore(f, false);
    auto& state = f.load();
    givePizzaCategoryItsConfigInMemory(state);
    Json first = waitOrThrow(f.service->buildBackupPayload(state));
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
                                 "globals"}));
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
    const QByteArray built = QByteArray::fromStdString(json::compact(waitOrThrow(f.service->buildBackupPayload(state))));
    QFile golden(goldenPayloadPath());
    if (qEnvironmentVariableIsSet("MESAVO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(built);
        golden.write("\n");
        golden.close();
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPayloadPath().toStdString();
    QByteArray expected = golden.readAll();
    expected.chop(expected.endsWith('\n') ? 1 : 0);
    EXPECT_EQ(built.toStdString(), expected.toStdString());

    // The package's "backup.json" holds the same bytes.
    const QByteArray package = waitOrThrow(f.service->buildCompleteBackupPackage(state));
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
    auto seqs = [&] {
        std::vector<qint64> out;
        for (const auto& e : f.store.getListElements(prefkeys::genericOrders).value_or(std::vector<PreferenceListElement>{}))
            out.push_back(e.seq);
        return out;
    };
    const auto before = seqs();
    ASSERT_EQ(before.size(), 2u);
    waitOrThrow(f.service->buildBackupPayload(state));
    waitOrThrow(state.reopenGenericOrder(QStringLiteral("o2")));
    EXPECT_EQ(seqs(), before);
    EXPECT_EQ(state.findGenericOrder(QStringLiteral("o2"))->status, GenericOrderStatus::open);
}

TEST_F(BackupServiceTest, EmptyStoreGivesEmptyListsDefaultsAndAStoredNewId)
{
    DataFolder f;
    auto& state = f.load();
    const Json p = waitOrThrow(f.service->buildBackupPayload(state));
    for (const char* key : {"catalog", "categories", "tables", "orders", "orderItems", "cashSessions", "priceHistory",
                            "customers", "deliveryCouriers"})
        EXPECT_TRUE(p[key].is_array() && p[key].empty()) << key;
    EXPECT_EQ(p["paymentMethods"], Json({"Dinheiro", "Pix", "Credito", "Debito"}));
    EXPECT_TRUE(p["storeInfo"]["logoPath"].is_null());
    EXPECT_EQ(p["storeInfo"]["cnpjEnabled"], true);
    EXPECT_EQ(QString::fromStdString(p["storeInfo"]["storeId"].get<std::string>()),
              f.store.getString(support::kStoreIdKey).value_or(QString()));
    EXPECT_TRUE(p["serviceFeeConfig"].is_null());
    EXPECT_TRUE(p["termsAcceptedAtMs"].is_null());
    EXPECT_TRUE(p["orderNumberSequences"].is_object() && p["orderNumberSequences"].empty());
}

TEST_F(BackupServiceTest, SavedPackageHoldsItsEntriesInOrderAndUnzipAcceptsIt)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    const QString target = f.dir.filePath(QStringLiteral("out.zip"));
    f.dialogs->save = target;
    const auto saved = waitOrThrow(f.service->saveCompleteBackupAs(state));
    ASSERT_EQ(saved, target);
    EXPECT_EQ(f.dialogs->lastSuggested, QStringLiteral("mesavo_backup_20260305_1407.zip"));
    EXPECT_TRUE(f.service->getLastBackupTime().has_value());

    const QString list = runTool({"unzip", "-Z1", target});
    EXPECT_EQ(list.split('\n', Qt::SkipEmptyParts),
              QStringList({"backup.json", "manifest.json", "assets/logo-001.png", "assets/product-002.jpg"}));
    const QString details = runTool({"unzip", "-Z", target});
    EXPECT_EQ(details.count(QStringLiteral("-rw-r--r--")), 4) << details.toStdString();
    EXPECT_TRUE(runTool({"unzip", "-t", target}).contains(QStringLiteral("No errors detected")));
    EXPECT_EQ(QDir(f.dir.path()).entryList({"*.zip*"}, QDir::Files), QStringList({"out.zip"})); // no temporary left
}

TEST_F(BackupServiceTest, CancelledSaveReturnsNoneAndRecordsNothing)
{
    DataFolder f;
    auto& state = f.load();
    EXPECT_FALSE(waitOrThrow(f.service->saveCompleteBackupAs(state)).has_value());
    EXPECT_FALSE(f.service->getLastBackupTime().has_value());
}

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
    EXPECT_TRUE(runTool({"unzip", "-t", f.dir.filePath(request.files[0].fileName)}).contains("No errors detected"));
}

TEST_F(BackupServiceTest, SyncedFolderReplacesTheSameMinutesFileAndRefusesAVanishedFolder)
{
    DataFolder f;
    auto& state = f.load();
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
        sourceMemory = dumpMemory(state);
    }
    DataFolder target;
    target.load();
    target.dialogs->open = packagePath;
    const auto picked = waitOrThrow(target.service->pickBackupFileForRestore());
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->productCount, 2);
    EXPECT_EQ(picked->orderCount, 2);
    EXPECT_EQ(picked->categoryCount, 2);
    EXPECT_EQ(picked->createdAt, kNow);
    waitOrThrow(target.service->restorePickedBackup(*target.state, *picked));
    drainEvents();
    EXPECT_EQ(target.notifications, 1);
    // Everything but the pictures' paths, which now point into this data folder.
    auto withoutProducts = [](QStringList lines) {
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
    EXPECT_EQ(QDir(target.docs + "/restored_backup_assets").entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    fresh.dispose();
}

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
        const backup::BackupPickedFile kept = *picked; // as the first-run gate keeps its pick
        waitOrThrow(target.service->restorePickedBackup(*target.state, kept));
        first = photoOf();
    }
    EXPECT_TRUE(first.startsWith(target.docs + "/restored_backup_assets/")) << first.toStdString();
    const QString pickedPath = QString::fromStdString((*picked->payload)["catalog"][0]["menuImagePath"].get<std::string>());
    EXPECT_TRUE(pickedPath.startsWith(source.docs)) << pickedPath.toStdString();

    // Now the only holder: the restore takes the payload over, and the pictures land anew.
    waitOrThrow(target.service->restorePickedBackup(*target.state, std::move(*picked)));
    const QString second = photoOf();
    EXPECT_NE(second, first);
    EXPECT_TRUE(QFileInfo::exists(second)) << second.toStdString();
}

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

TEST_F(BackupServiceTest, PicturePathsOutsideTheProgramsFoldersAreDropped)
{
    DataFolder f;
    const QString outside = f.dir.filePath(QStringLiteral("secret.txt"));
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
    EXPECT_FALSE(isAppAssetFile(f.store.filePath()));
}

// --- hostile archives ---

struct Entry {
    QString name;
    QByteArray bytes;
    quint32 mode = 0100644;
    const char* password = nullptr;
};

QByteArray makeZip(const QList<Entry>& entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    zip.open(QuaZip::mdCreate);
    for (const auto& e : entries) {
        QuaZipNewInfo info(e.name);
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
    Json assets = Json::array();
    for (const auto& p : archivePaths)
        assets.push_back(Json{{"kind", "product_image"}, {"sourcePath", "/old/" + p.toStdString()}, {"archivePath", p.toStdString()}});
    return QByteArray::fromStdString(Json{{"format", "mesavo_complete_backup"}, {"formatVersion", 1}, {"assets", assets}}.dump());
}

const QByteArray kPayload = R"({"version":1,"catalog":[{"id":"x","name":"X","menuImagePath":"/old/assets/x.png"}]})";

struct HostileCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* code; // expected BackupException code, or "" for a decoder error, or "ok" when it restores
};

class HostileArchiveTest : public BackupServiceTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileArchiveTest, LeavesStoreMemoryAndFoldersUnchangedOrStaysInside)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    const auto storeBefore = dumpStore(f.store);
    const auto memoryBefore = dumpMemory(state);
    const QString parentOutside = QFileInfo(f.docs).absolutePath();
    const auto outsideBefore = QDir(parentOutside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const HostileCase& c = GetParam();
    backup::BackupPickedFile file;
    file.fileName = QStringLiteral("hostile.zip");
    file.bytes = c.bytes();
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
        EXPECT_STREQ(e.what(), "BackupException(restore_failed): Falha durante restauração: injected");
    }
    drainEvents();
    EXPECT_EQ(dumpStore(f.store), storeBefore);
    EXPECT_EQ(dumpMemory(state), memoryBefore);
    EXPECT_EQ(f.notifications, 0);
    EXPECT_TRUE(QDir(f.docs + "/restored_backup_assets").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stages, InjectedFailureTest,
                         ::testing::Values(backup::RestoreStage::decoded, backup::RestoreStage::planned,
                                           backup::RestoreStage::batchBuilt, backup::RestoreStage::assetsMoved));

TEST_F(BackupServiceTest, ACommitThatReallyFailsChangesNothing)
{
    DataFolder f;
    seedStore(f);
    auto& state = f.load();
    const Json payload = waitOrThrow(f.service->buildBackupPayload(state));
    // SQLite itself refuses the restore's last write, so the whole transaction rolls back.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t28_trigger"));
        db.setDatabaseName(f.store.filePath());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse_restore BEFORE INSERT ON prefs WHEN NEW.key = "
                                          "'last_restore_epoch_ms' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t28_trigger"));
    Json changed = payload;
    changed["catalog"] = Json::array();
    changed["orders"] = Json::array();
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
    const Json payload = Json::parse(R"({
        "version": 2,
        "categories": [{"id":"c","name":"C","type":3,"sortOrder":2.0}, {"name":"no id"}, 5],
        "catalog": [{"id":"p","name":"P","saleMode":"  WEIGHT ","menuImagePath":"   "}],
        "orders": [{"broken": true}],
        "globals": {"minNegativeStock": -7},
        "storeInfo": {"name": "", "logoPath": null}
    })");
    waitOrThrow(f.service->restorer().restorePayload(state, payload));
    ASSERT_EQ(state.categories().size(), 1);
    EXPECT_EQ(state.categories()[0].type, CategoryType::principal);
    EXPECT_EQ(state.categories()[0].sortOrder, 0);
    ASSERT_EQ(state.products().size(), 1);
    EXPECT_EQ(state.products()[0].saleMode, ProductSaleMode::weight);
    EXPECT_TRUE(state.products()[0].active);
    EXPECT_FALSE(state.products()[0].menuImagePath.has_value());
    EXPECT_EQ(state.minNegativeWeightStock(), -7);
    EXPECT_EQ(state.productionSectors().size(), 2); // the defaults
    EXPECT_EQ(f.store.getString(QStringLiteral("loja_nome")), QStringLiteral("Local"));
    EXPECT_TRUE(f.service->getRecentLogs().join('\n').contains(
        QString::fromUtf8("Versão de backup desconhecida: 2, tentando restaurar mesmo assim")));
}

TEST_F(BackupServiceTest, LogKeepsTheLastFiftyLines)
{
    backup::BackupLog log;
    for (int i = 0; i < 60; ++i)
        log.log(QStringLiteral("linha %1").arg(i));
    const auto lines = log.recent();
    ASSERT_EQ(lines.size(), 50);
    EXPECT_TRUE(lines.first().endsWith(": linha 10"));
    EXPECT_TRUE(lines.last().startsWith("2026-03-05T14:07:09.123: "));
    log.clear();
    ASSERT_EQ(log.recent().size(), 1);
    EXPECT_TRUE(log.recent()[0].endsWith(QString::fromUtf8("Logs de diagnóstico limpos")));
    EXPECT_STREQ(BackupException("not_found", "Nenhum backup encontrado.").what(),
                 "BackupException(not_found): Nenhum backup encontrado.");
}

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
    }
    f.dialogs->open.reset();
    EXPECT_FALSE(waitOrThrow(f.service->pickBackupFileForRestore()).has_value());
}

TEST_F(BackupServiceTest, WithoutADriveCredentialTheCloudOutcomesHold)
{
    DataFolder f;
    auto& state = f.load();
    f.store.setString(QStringLiteral("gdrive_confirmed_email_v1"), QStringLiteral("a@b.c"));
    f.store.setString(QStringLiteral("gdrive_authed_email_v1"), QStringLiteral("a@b.c"));
    try {
        waitOrThrow(f.service->createBackup(state));
        FAIL();
    } catch (const BackupException& e) {
        EXPECT_EQ(e.code(), "signin_failed");
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("Falha na autenticação com o Google")));
    }
    const auto remote = waitOrThrow(f.service->checkRemoteBackup());
    EXPECT_FALSE(remote.exists);
    EXPECT_EQ(f.service->status().lastRemoteCheck().message,
              QStringLiteral("Falha ao autenticar para verificar o backup remoto."));
    EXPECT_FALSE(waitOrThrow(f.service->linkAccountInteractive()).has_value());
    EXPECT_TRUE(f.service->getRecentLogs().join('\n').contains(
        QString::fromUtf8("Login cancelado pelo usuário ou permissão do Drive não concedida")));
    EXPECT_THROW(waitOrThrow(f.service->restoreBackup(state)), BackupException);
    waitOrThrow(f.service->signOut());
    EXPECT_FALSE(f.service->getAuthedEmail().has_value());
    EXPECT_FALSE(f.store.contains(QStringLiteral("gdrive_authed_email_v1")));
}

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
