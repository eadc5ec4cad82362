/*
 * Turns backup bytes, either bare JSON or a zip package, into a full replacement of the program's
 * stored and in-memory data. Decoding parses the payload, writes the packaged pictures to a
 * staging folder and rewrites the payload's picture paths to the place those files will take. The
 * payload is then read into a plan, so content that cannot be read stops the restore before
 * anything is replaced. run puts the plan into one preference batch, renames the staging folder,
 * commits, and only then hands the data to AppState. Both entry points hold the quiesce port for
 * that whole stretch, and a failure in run removes the picture folders and puts the write guard
 * back.
 */
#include "backup/backup_restorer.h"

#include "backup/backup_archive_reader.h"
#include "backup/backup_exception.h"
#include "backup/backup_local_settings.h"
#include "backup/backup_log.h"
#include "backup/backup_status_store.h"
#include "backup/restore_quiesce_port.h"
#include "models/clock.h"
#include "models/legacy_pizza_migration.h"
#include "state/app_state.h"
#include "state/async_support.h"
#include "state/store/app_folders.h"
#include "state/store/collection_write_guard.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"
#include "support/identity/store_identity_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <qcoro/qcorofuture.h>

namespace mesavo::backup {

namespace {

const QString kInvalidFormat = QStringLiteral("invalid_format");

// --- reading conventions of the payload ---

std::optional<qint64> integerOf(const Json* v)
{
    // The JSON parser stores non-negative integers as unsigned and negative ones as signed, so
    // each is fetched with its own type before both become qint64.
    if (v && json::isInteger(v))
        return v->is_number_unsigned() ? qint64(v->get<quint64>()) : v->get<qint64>();
    return std::nullopt;
}

// A value that integerOf refuses takes the fallback. One it accepts never does: 5000000000 is too
// large for an int and goes through clampToInt instead.
int intOr(const Json& o, const char* key, int fallback)
{
    const auto v = integerOf(json::find(o, key));
    return v ? json::clampToInt(*v) : fallback;
}

// Strict on purpose of meaning: a missing key, null, 1 and "true" all read as false, and none of
// them fails the restore.
bool onlyTrue(const Json& o, const char* key)
{
    const Json* v = json::find(o, key);
    return v && v->is_boolean() && v->get<bool>();
}

std::optional<QString> textOf(const Json& o, const char* key) { return json::textForm(json::find(o, key)); }

// Absent gives empty; an array keeps its text elements; anything else fails the restore.
QStringList textArray(const Json& o, const char* key)
{
    const Json* v = json::find(o, key);
    if (json::isAbsent(v))
        return {};
    if (!v->is_array())
        json::fail(key, "array");
    QStringList out;
    // Elements that are not text are dropped without a count or a log line, so ["sem sal", 3]
    // reads as one note.
    for (const Json& e : *v)
        if (e.is_string())
            out << json::fromUtf8(e.get<std::string>());
    return out;
}

// A value of another type gives null just as a missing key does. The manifest's asset list is read
// this way, so a malformed list there means no pictures rather than a failed restore.
const Json* arrayAt(const Json& payload, const char* key)
{
    const Json* v = json::find(payload, key);
    return v && v->is_array() ? v : nullptr;
}

// A picture path from the backup is kept only when it is one of the package's pictures or one of the
// program's own files: anything else would let a crafted backup point the screens at any file of the user.
bool keepPicture(const QString& path, const QSet<QString>& packageFiles)
{
    // The set holds final paths, so a package's picture passes only after decodeBackupForRestore
    // has rewritten the payload. In a restore through restorePayload the set is empty, and
    // isAppAssetFile alone decides.
    return packageFiles.contains(path) || isAppAssetFile(path);
}

// The caller has already checked that e is an object with a text id. Whatever else is missing
// takes a default, so a category with only an id is still restored.
Category readCategory(const Json& e, const QString& id)
{
    Category c;
    c.id = id;
    c.name = json::textOr(e, "name", QString());
    c.sortOrder = intOr(e, "sortOrder", 0);
    const auto type = integerOf(json::find(e, "type"));
    // The range is checked before the conversion, so a type of 7, a negative one or a missing one
    // becomes principal.
    c.type = type && *type >= 0 && *type <= 2 ? categoryTypeFromStorage(type) : CategoryType::principal;
    c.productionDestination = productionPrintDestinationFromStorage(textOf(e, "productionDestination"));
    // Falls back to the stored form of the production destination, which is why the destination
    // has to be read on the line before.
    c.productionSectorId = textOf(e, "productionSectorId").value_or(toStorage(c.productionDestination));
    if (const Json* pc = json::find(e, "pizzaConfig"); pc && pc->is_object())
        c.pizzaConfig = PizzaCategoryConfig::fromJson(*pc);
    return c;
}

// Scalar fields such as stock fall back to a default when they do not read. additionalCategoryIds,
// quickNotes and menuBadges are stricter: present with a type other than array, they throw, and
// that ends the whole restore instead of skipping this product.
Product readProduct(const Json& e, const QString& id, const QSet<QString>& packageFiles, BackupLog& log)
{
    Product p;
    p.id = id;
    p.name = json::textOr(e, "name", QString());
    p.price = json::numberOr(e, "price", 0.0);
    p.saleMode = productSaleModeFromJson(json::find(e, "saleMode"));
    p.kind = productKindFromJson(json::find(e, "kind"));
    if (const Json* pc = json::find(e, "pizzaConfig"); pc && pc->is_object())
        p.pizzaConfig = PizzaCategoryConfig::fromJson(*pc);
    p.categoryId = textOf(e, "categoryId");
    p.stockTracking = onlyTrue(e, "stockTracking");
    p.stock = intOr(e, "stock", 0);
    p.lowStockThreshold = intOr(e, "lowStockThreshold", 0);
    p.sortOrder = intOr(e, "sortOrder", 0);
    const Json* active = json::find(e, "active");
    // The opposite default to the onlyTrue flags: a missing, null or non-boolean value leaves the
    // product active, and only an explicit false turns it off.
    p.active = !(active && active->is_boolean() && !active->get<bool>());
    p.additionalCategoryIds = textArray(e, "additionalCategoryIds");
    p.quickNotes = textArray(e, "quickNotes");
    p.menuDescription = textOf(e, "menuDescription").value_or(QString());
    // A refused picture costs the product only its picture: the path stays unset, the refusal is
    // logged, and the product itself is not counted as skipped.
    if (const auto path = textOf(e, "menuImagePath"); path && !path->trimmed().isEmpty()) {
        if (keepPicture(*path, packageFiles))
            p.menuImagePath = *path;
        else
            log.log(QStringLiteral("Foto ignorada fora das pastas do app: produto ") + id);
    }
    if (const Json* badges = json::find(e, "menuBadges"); !json::isAbsent(badges)) {
        if (!badges->is_array())
            json::fail("menuBadges", "array");
        // Each element is converted, text or not, so the list keeps the backup's length, unlike
        // textArray, which filters.
        for (const Json& b : *badges)
            p.menuBadges.append(menuProductBadgeFromJson(&b));
    }
    p.highlightInMenu = onlyTrue(e, "highlightInMenu");
    return p;
}

// storeInfo texts: present (and not null) must be text; written only when not empty.
std::optional<QString> storeText(const Json& info, const char* key)
{
    const Json* v = json::find(info, key);
    if (json::isAbsent(v))
        return std::nullopt;
    if (!v->is_string())
        json::fail(key, "text");
    return json::fromUtf8(v->get<std::string>());
}

// The empty check matters: QDir treats an empty path as the current directory, so without it a
// restore with no pictures would delete the working folder on failure. Callers rely on this and
// pass their folder names unconditionally.
void removeFolder(const QString& folder)
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace

// --- decoding ---

Json decodeJsonBackupBytes(const QByteArray& bytes)
{
    // Malformed JSON leaves here as the parser's own exception. The BackupException below covers
    // text that parses but has another top level, such as [] or 3.
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd());
    if (!value.is_object())
        throw BackupException(kInvalidFormat, QStringLiteral("Formato invalido do backup."));
    return value;
}

namespace {
// A missing entry and an empty one end with the same error, since neither holds a payload to
// restore.
QByteArray payloadEntry(BackupArchiveReader& archive)
{
    const auto bytes = archive.readFile(QStringLiteral("backup.json"), caps::kPayload);
    if (!bytes || bytes->isEmpty())
        throw BackupException(kInvalidFormat, QStringLiteral("Backup completo invalido: backup.json nao encontrado."));
    return *bytes;
}
} // namespace

// Reads the payload alone: no picture is extracted and no folder is created, and the picture paths
// stay as the backup recorded them. Only decodeBackupForRestore rewrites them.
Json decodeBackupData(const QByteArray& bytes)
{
    if (!isZipBytes(bytes))
        return decodeJsonBackupBytes(bytes);
    BackupArchiveReader archive(bytes);
    return decodeJsonBackupBytes(payloadEntry(archive));
}

namespace {
// decoded must not be null; both callers test it first. With one owner the tree is moved out and a
// large payload is not duplicated; with two, use_count is 2 and the other holder keeps an
// unchanged tree. This reference is dropped either way.
Json takeOrCopy(std::shared_ptr<Json>& decoded)
{
    // The payload's picture paths are rewritten below: a pick still held elsewhere keeps its own.
    Json payload = decoded.use_count() == 1 ? std::move(*decoded) : *decoded;
    decoded.reset();
    return payload;
}
} // namespace

// Passing decoded spares a second parse of the payload, but a zip is still opened for its
// pictures. An empty stagingFolder in the result means there is nothing to move into place.
// Otherwise the caller takes over that folder and must rename or remove it, as run does.
DecodedBackup decodeBackupForRestore(const QByteArray& bytes, const QString& documentsFolder, qint64 nowMs,
                                     std::shared_ptr<Json> decoded)
{
    DecodedBackup out;
    if (!isZipBytes(bytes)) {
        out.payload = decoded ? takeOrCopy(decoded) : decodeJsonBackupBytes(bytes);
        return out;
    }
    BackupArchiveReader archive(bytes);
    out.payload = decoded ? takeOrCopy(decoded) : decodeJsonBackupBytes(payloadEntry(archive));
    const auto manifestBytes = archive.readFile(QStringLiteral("manifest.json"), caps::kManifest);
    // A package without a manifest still restores: the payload goes on with its paths unrewritten,
    // and keepPicture judges them later.
    if (!manifestBytes || manifestBytes->isEmpty())
        return out;
    // Unlike a missing manifest, one that is present but does not parse throws and stops the
    // restore.
    const Json manifest = Json::parse(manifestBytes->constBegin(), manifestBytes->constEnd());
    const Json* assets = manifest.is_object() ? arrayAt(manifest, "assets") : nullptr;
    if (!assets || assets->empty())
        return out;
    // Checked before an entry is read or a folder created, so an oversized list leaves nothing
    // behind on disk.
    if (assets->size() > size_t(caps::kListedAssets))
        throw BackupException(kInvalidFormat, QStringLiteral("Backup completo invalido: mais de ") +
                                                  QString::number(caps::kListedAssets) + QStringLiteral(" imagens listadas."));

    // Which entries to read, and for each the source paths it replaces, in manifest order.
    QHash<QString, QStringList> sourcesByEntry;
    QHash<QString, QString> fileNameOf;
    QStringList order;
    for (const Json& a : *assets) {
        if (!a.is_object())
            continue;
        const auto source = textOf(a, "sourcePath");
        const auto entry = textOf(a, "archivePath");
        if (!source || !entry)
            continue;
        // The result becomes a path component inside the staging folder, so an entry whose name is
        // refused is logged and goes no further.
        const auto name = safeAssetFileName(*entry);
        if (!name) {
            out.logLines << QStringLiteral("Asset ignorado por nome invalido: ") + *entry;
            continue;
        }
        // Several sources may share one entry. If a.png and b.png both list the same archivePath,
        // it is queued once, read once, and both sources later map to the same final file.
        if (!sourcesByEntry.contains(*entry))
            order << *entry;
        sourcesByEntry[*entry] << *source;
        fileNameOf.insert(*entry, *name);
    }
    if (order.isEmpty())
        return out;

    const QString root = documentsFolder + QLatin1Char('/') + QLatin1String(kRestoredBackupAssetsFolder);
    if (!QDir().mkpath(root))
        throw std::runtime_error("cannot create " + root.toStdString());
    // Steps past folders left by earlier restores: if 1000 and 1001 exist, 1002 is taken.
    qint64 stamp = nowMs;
    while (QFileInfo::exists(root + QLatin1Char('/') + QString::number(stamp)))
        ++stamp;
    // The final folder is only named here, not created. run renames the staging folder to this
    // name, which requires that nothing exists there yet.
    out.finalFolder = root + QLatin1Char('/') + QString::number(stamp);
    // Staging lies under the same root as the final folder, so the later move is a plain rename
    // and not a copy between volumes.
    QTemporaryDir staging(root + QStringLiteral("/.staging-XXXXXX")); // mode 0700
    if (!staging.isValid())
        throw std::runtime_error("cannot create a staging folder: " + staging.errorString().toStdString());
    // The folder has to outlive this function. With auto-removal on, the destructor would delete
    // the pictures on return, before run could move them. From here on, removal is up to the catch
    // block below, and after the return up to run.
    staging.setAutoRemove(false);
    out.stagingFolder = staging.path();
    try {
        QHash<QString, QString> writtenFinal; // entry -> final path
        QSet<QString> wanted(order.begin(), order.end());
        archive.readEach(wanted, caps::kAsset, caps::kAllAssets, [&](const QString& entry, const QByteArray& data) {
            // An empty entry is not written, so the loop below reports it as absent and its source
            // paths stay unmapped.
            if (data.isEmpty())
                return;
            const QString name = fileNameOf.value(entry);
            QFile file(out.stagingFolder + QLatin1Char('/') + name);
            // NewOnly makes the open fail when an earlier entry already wrote this file name. The
            // first picture read is kept, and the second is logged instead of overwriting it.
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                out.logLines << QStringLiteral("Asset ignorado por nome repetido: ") + entry;
                return;
            }
            // A failed write stops the restore rather than dropping the picture. The flush is part
            // of the test because QFile buffers: a full disk may show only when the buffer is
            // written out.
            if (file.write(data) != data.size() || !file.flush())
                throw std::runtime_error("cannot write " + name.toStdString() + ": " + file.errorString().toStdString());
            file.close();
            // Records the final path although the file is still in staging, because the payload
            // must name the place the picture has after the rename.
            writtenFinal.insert(entry, out.finalFolder + QLatin1Char('/') + name);
        });
        QHash<QString, QString> mapping; // source path -> final path
        // Walking the manifest's order keeps the result independent of hash order: if one source
        // path is listed under two written entries, the later entry in the manifest wins.
        for (const QString& entry : order) {
            const auto it = writtenFinal.constFind(entry);
            if (it == writtenFinal.constEnd()) {
                out.logLines << QStringLiteral("Asset ausente no backup completo: ") + entry;
                continue;
            }
            for (const QString& source : sourcesByEntry.value(entry))
                mapping.insert(source, *it);
            // Only pictures that were really written get into the set that keepPicture trusts.
            out.packageFiles.insert(*it);
        }
        // The payload's paths now name where the pictures will be.
        if (!mapping.isEmpty()) {
            // contains has to come first: operator[] on a mutable Json object creates a missing
            // key, which would add a null storeInfo to the payload.
            if (Json* info = out.payload.contains("storeInfo") ? &out.payload["storeInfo"] : nullptr; info && info->is_object()) {
                // A path without a mapping stays as it is. It is not accepted by that, since
                // readPlan still puts it through keepPicture.
                if (const auto logo = textOf(*info, "logoPath"); logo && mapping.contains(*logo))
                    (*info)["logoPath"] = json::utf8(mapping.value(*logo));
            }
            if (out.payload.contains("catalog") && out.payload["catalog"].is_array()) {
                for (Json& product : out.payload["catalog"]) {
                    if (!product.is_object())
                        continue;
                    // The match is on the exact text of sourcePath, so a path written differently
                    // in the catalog and the manifest is not rewritten.
                    if (const auto path = textOf(product, "menuImagePath"); path && mapping.contains(*path))
                        product["menuImagePath"] = json::utf8(mapping.value(*path));
                }
            }
            if (const auto cover = textOf(out.payload, localkeys::menuCoverPath); cover && mapping.contains(*cover))
                out.payload[localkeys::menuCoverPath] = json::utf8(mapping.value(*cover));
        }
    } catch (...) {
        // With auto-removal off and the result not returned, nobody else knows this folder, so it
        // has to go here. The exception then continues unchanged.
        removeFolder(out.stagingFolder);
        throw;
    }
    return out;
}

// --- reading the plan ---

namespace {

// The payload's collections: absent or null reads as absent, as an older package or the phone app's may
// leave a key out; the shape check has refused any other type.
const Json* listAt(const Json& payload, const char* key)
{
    const Json* v = json::find(payload, key);
    return v && v->is_array() ? v : nullptr;
}

const Json* objectAt(const Json& payload, const char* key)
{
    const Json* v = json::find(payload, key);
    return v && v->is_object() ? v : nullptr;
}

// A non-empty list of which nothing reads is no backup a writer made: restoring it would empty the
// collection.
void requireRecords(const char* key, const Json& list, qsizetype read)
{
    // An empty list passes and so does one readable record out of three; three elements with none
    // readable throw. read counts the records the caller accepted, not the elements it visited.
    if (!list.empty() && read == 0)
        throw BackupContentError(QString::fromUtf8("Nenhum registro legível em \"%1\" (%2 elementos)")
                                     .arg(QString::fromLatin1(key))
                                     .arg(list.size())
                                     .toStdString());
}

} // namespace

// Has to run before readPlan uses listAt and objectAt, because those treat a wrong type as absent:
// "catalog": {} would pass for a backup without products and replace the current ones with
// nothing. Only the top-level types are checked here; the elements are judged one by one while
// reading.
void checkPayloadShape(const Json& payload)
{
    static const char* const lists[] = {"catalog",       "categories",   "productionSectors", "tables",
                                        "orders",        "orderItems",   "cashSessions",      "paymentMethods",
                                        "priceHistory",  "customers",    "deliveryCouriers"};
    static const char* const objects[] = {"storeInfo",
                                          "globals",
                                          "orderNumberSequences",
                                          "serviceFeeConfig",
                                          localkeys::printerSettings,
                                          localkeys::cashReminders,
                                          localkeys::waiters,
                                          localkeys::localization};
    auto refuse = [](const char* key, const char* expected, const Json& found) {
        refusePayloadValue(QString::fromLatin1(key), QString::fromLatin1(expected), found);
    };
    for (const char* key : lists)
        if (const Json* v = json::find(payload, key); !json::isAbsent(v) && !v->is_array())
            refuse(key, "lista", *v);
    for (const char* key : objects)
        if (const Json* v = json::find(payload, key); !json::isAbsent(v) && !v->is_object())
            refuse(key, "objeto", *v);
    if (const Json* v = json::find(payload, localkeys::menuCoverPath); !json::isAbsent(v) && !v->is_string())
        refuse(localkeys::menuCoverPath, "texto", *v);
}

int BackupRestorePlan::skippedTotal() const
{
    int total = 0;
    for (const auto& [key, count] : skipped)
        total += count;
    return total;
}

// Builds the plan in dependency order: categories before products, orders before their lines and
// counters. Missing keys have two meanings. For categories, products, tables, orders and cash
// sessions they leave an empty list that replaces the current data, while globals, price history
// and the service fee start from the current state and keep it.
BackupRestorePlan BackupRestorer::readPlan(const Json& payload, const AppState& state, PreferenceStore& store,
                                           const QSet<QString>& packageFiles, BackupLog& log)
{
    BackupRestorePlan plan;
    RestoredStateData& d = plan.data;
    // Adds to the key's existing entry, so the closing log line lists each key once, in the order
    // it was first skipped. A count of zero is ignored, which lets callers pass a total unchecked
    // without producing an entry such as "waiters.team: 0".
    auto skip = [&plan](const char* key, int count = 1) {
        if (count <= 0)
            return;
        for (auto& [k, n] : plan.skipped) {
            if (k == QLatin1String(key)) {
                n += count;
                return;
            }
        }
        plan.skipped.append({QString::fromLatin1(key), count});
    };

    const Json* version = json::find(payload, "version");
    // A missing or null version counts as 1. Another integer, say 2, is logged and tried anyway,
    // while a version that is not an integer fails the restore.
    if (json::isAbsent(version) || integerOf(version) == 1) {
        log.log(QString::fromUtf8("Restaurando backup versão 1"));
    } else if (const auto v = integerOf(version)) {
        log.log(QString::fromUtf8("Versão de backup desconhecida: ") + QString::number(*v) +
                QStringLiteral(", tentando restaurar mesmo assim"));
    } else {
        json::fail("version", "integer");
    }
    checkPayloadShape(payload);
    // Nothing is cleared at this point. The current data stays in place until run commits the
    // batch.
    log.log(QStringLiteral("Limpando dados atuais..."));

    if (const Json* sectors = listAt(payload, "productionSectors")) {
        for (const Json& e : *sectors) {
            if (!e.is_object()) {
                skip("productionSectors");
                continue;
            }
            ProductionSector s = ProductionSector::fromJson(e);
            // A sector needs both an id and a name that is not blank; a name of spaces only is
            // counted as skipped.
            if (!s.id.isEmpty() && !s.name.trimmed().isEmpty())
                d.sectors << s;
            else
                skip("productionSectors");
        }
        requireRecords("productionSectors", *sectors, d.sectors.size());
    }
    // The defaults cover only an absent or empty list, since a list with no readable sector has
    // already thrown above.
    if (d.sectors.isEmpty())
        d.sectors = ProductionSectorRepository::defaultSectors();

    if (const Json* categories = listAt(payload, "categories")) {
        log.log(QStringLiteral("Restaurando %1 categorias...").arg(categories->size()));
        for (const Json& e : *categories) {
            // The id is the one required field, and a non-object element ends up in the same skip
            // as an object without an id.
            const auto id = e.is_object() ? textOf(e, "id") : std::nullopt;
            if (!id) {
                skip("categories");
                continue;
            }
            d.categories << readCategory(e, *id);
        }
        requireRecords("categories", *categories, d.categories.size());
        log.log(QStringLiteral("%1 categorias restauradas").arg(d.categories.size()));
    }
    if (const Json* catalog = listAt(payload, "catalog")) {
        log.log(QStringLiteral("Restaurando %1 produtos...").arg(catalog->size()));
        QList<Product> products;
        for (const Json& e : *catalog) {
            const auto id = e.is_object() ? textOf(e, "id") : std::nullopt;
            if (!id) {
                skip("catalog");
                continue;
            }
            products << readProduct(e, *id, packageFiles, log);
        }
        requireRecords("catalog", *catalog, products.size());
        log.log(QStringLiteral("%1 produtos restaurados").arg(products.size()));
        // Comes after the categories because the migration needs them beside the products. The
        // check and the logged count above refer to the products as read, before it runs.
        d.products = migrateLegacyPizzaCatalog(d.categories, products);
    }
    if (const Json* tables = listAt(payload, "tables")) {
        log.log(QStringLiteral("Restaurando %1 mesas...").arg(tables->size()));
        for (const Json& e : *tables) {
            const auto id = e.is_object() ? textOf(e, "id") : std::nullopt;
            if (!id) {
                skip("tables");
                continue;
            }
            d.tables << DiningTable{*id, intOr(e, "number", 0)};
        }
        requireRecords("tables", *tables, d.tables.size());
        log.log(QStringLiteral("%1 mesas restauradas").arg(d.tables.size()));
    }

    log.log(QStringLiteral("Restaurando pedidos e itens..."));
    // Orders and lines read on the workers, then filed in the payload's order.
    if (const Json* orders = listAt(payload, "orders")) {
        // One of three outcomes for an element: an order, an error to log, or neither when the
        // element was not an object. The last two both count as skipped.
        struct ReadOrder {
            GenericOrderPtr order;
            std::optional<QString> error;
        };
        // The workers only read the payload and return values. Logging and counting wait for the
        // loop below, so the log and the plan are not touched from several threads.
        auto read = mapIndexesInParallel(orders->size(), [orders](size_t i) {
            const Json& e = (*orders)[i];
            if (!e.is_object())
                return ReadOrder{};
            // Caught inside the worker, so an order that does not read costs only itself and not
            // the restore.
            try {
                return ReadOrder{std::make_shared<GenericOrder>(GenericOrder::fromJson(e)), {}};
            } catch (const std::exception& ex) {
                return ReadOrder{nullptr, errorText(ex)};
            }
        });
        d.orders.reserve(qsizetype(read.size()));
        for (auto& r : read) {
            if (r.order) {
                d.orders << std::move(r.order);
                continue;
            }
            if (r.error)
                log.log(QStringLiteral("Erro ao restaurar pedido: ") + *r.error);
            skip("orders");
        }
        requireRecords("orders", *orders, d.orders.size());
    }
    if (const Json* items = listAt(payload, "orderItems")) {
        // orderId is set last, once all the lines have been read, so a result without one is a
        // malformed entry to skip. error carries a worker's exception over to the reading loop,
        // where it is rethrown.
        struct ReadLines {
            std::optional<QString> orderId;
            QList<GenericOrderItem> lines;
            std::exception_ptr error;
        };
        auto read = mapIndexesInParallel(items->size(), [items](size_t i) {
            ReadLines r;
            const Json& e = (*items)[i];
            if (!e.is_object())
                return r;
            const auto id = textOf(e, "orderId");
            const Json* list = json::find(e, "items");
            if (!id || !list || !list->is_array())
                return r;
            try {
                // A line that is not an object is left out without a count, while one that throws
                // in fromJson fails the restore.
                for (const Json& line : *list)
                    if (line.is_object())
                        r.lines << GenericOrderItem::fromJson(line);
            } catch (...) {
                r.error = std::current_exception();
                return r;
            }
            r.orderId = id;
            return r;
        });
        qsizetype entries = 0;
        QSet<QString> restoredOrders;
        // Built from the orders that were read, not from those the payload lists, so the lines of
        // an order skipped above count as orphans too.
        for (const auto& o : d.orders)
            restoredOrders.insert(o->id);
        int orphans = 0;
        for (auto& r : read) {
            if (r.error)
                std::rethrow_exception(r.error); // a line that cannot be read fails the restore, as before
            if (!r.orderId) {
                skip("orderItems");
                continue;
            }
            // Counted before the orphan test: a well-formed list whose orders are all missing is
            // reported as skipped, but does not trip requireRecords.
            ++entries;
            // Lines of an order the backup does not restore would lie in storage with no order to show them.
            if (!restoredOrders.contains(*r.orderId)) {
                ++orphans;
                continue;
            }
            d.items.insert(*r.orderId, std::move(r.lines));
        }
        requireRecords("orderItems", *items, entries);
        if (orphans > 0) {
            log.log(QStringLiteral("Itens de %1 pedidos ausentes no backup ignorados").arg(orphans));
            skip("orderItems", orphans);
        }
    }
    // The counters, with the restored orders renumbered as the state would, without saving yet.
    const Json* counters = objectAt(payload, "orderNumberSequences");
    OrderNumberService numbers(store);
    // Must follow the reading of the orders, as it works on d.orders. A payload without counters
    // still goes through it, with a null Json for decode. The snapshot is what run later loads
    // into its own service and writes.
    numbers.replaceAndReconcileUnsaved(OrderNumberService::decode(counters ? *counters : Json()), d.orders);
    d.counters = numbers.snapshot();
    log.log(QStringLiteral("%1 pedidos restaurados").arg(d.orders.size()));

    log.log(QString::fromUtf8("Restaurando sessões de caixa..."));
    if (const Json* sessions = listAt(payload, "cashSessions")) {
        for (const Json& e : *sessions) {
            if (!e.is_object()) {
                skip("cashSessions");
                continue;
            }
            // A session that throws is logged and skipped, as an order is, and unlike a line of an
            // order.
            try {
                d.cashSessions << CashSession::fromJson(e);
            } catch (const std::exception& ex) {
                log.log(QString::fromUtf8("Erro ao restaurar sessão de caixa: ") + errorText(ex));
                skip("cashSessions");
            }
        }
        requireRecords("cashSessions", *sessions, d.cashSessions.size());
    }
    log.log(QString::fromUtf8("%1 sessões de caixa restauradas").arg(d.cashSessions.size()));

    if (const Json* methods = listAt(payload, "paymentMethods")) {
        log.log(QString::fromUtf8("Restaurando métodos de pagamento..."));
        for (const Json& e : *methods) {
            // trim is used only for the blank test; the method's name is kept with its spaces as
            // the backup has it.
            if (e.is_string() && !json::fromUtf8(e.get<std::string>()).trimmed().isEmpty())
                plan.paymentMethods << json::fromUtf8(e.get<std::string>());
            else
                skip("paymentMethods");
        }
        requireRecords("paymentMethods", *methods, plan.paymentMethods.size());
        // The flag is set only when there is something to write. With an empty list run adds
        // nothing to the batch, so the stored methods stay as they are.
        if (!plan.paymentMethods.isEmpty()) {
            plan.paymentMethodsGiven = true;
            log.log(QString::fromUtf8("%1 métodos de pagamento restaurados").arg(plan.paymentMethods.size()));
        }
    }

    // These current values survive only where the payload says nothing: all of them when there is
    // no globals object, and just the numeric limits when there is one.
    GlobalsData& g = d.globals;
    g.enableStockControl = state.enableStockControl();
    g.allowNegativeStock = state.allowNegativeStock();
    g.minNegativeStock = state.minNegativeStock();
    g.minNegativeWeightStock = state.minNegativeWeightStock();
    g.allowDeleteOpenOrders = state.allowDeleteOpenOrders();
    g.allowDeleteClosedOrders = state.allowDeleteClosedOrders();
    g.hideCashScreen = state.hideCashScreen();
    g.closedOrdersRetentionHours = state.closedOrdersRetentionHours();
    if (const Json* globals = objectAt(payload, "globals")) {
        log.log(QString::fromUtf8("Restaurando configurações globais..."));
        // Once a globals object exists, a missing flag means false and not the current setting.
        g.enableStockControl = onlyTrue(*globals, "enableStockControl");
        g.allowNegativeStock = onlyTrue(*globals, "allowNegativeStock");
        g.allowDeleteOpenOrders = onlyTrue(*globals, "allowDeleteOpenOrders");
        g.allowDeleteClosedOrders = onlyTrue(*globals, "allowDeleteClosedOrders");
        g.hideCashScreen = onlyTrue(*globals, "hideCashScreen");
        const auto minStock = integerOf(json::find(*globals, "minNegativeStock"));
        if (minStock)
            g.minNegativeStock = json::clampToInt(*minStock);
        // The weight limit follows the stock limit when the backup has only that one:
        // {"minNegativeStock": -5} sets both to -5. With neither present, both keep their current
        // values.
        if (const auto w = integerOf(json::find(*globals, "minNegativeWeightStock")))
            g.minNegativeWeightStock = json::clampToInt(*w);
        else if (minStock)
            g.minNegativeWeightStock = json::clampToInt(*minStock);
        g.closedOrdersRetentionHours = intOr(*globals, "closedOrdersRetentionHours", g.closedOrdersRetentionHours);
        log.log(QString::fromUtf8("Configurações globais restauradas"));
    }

    // An empty history in the backup keeps the current one, unlike an empty customer list, which
    // replaces. priceHistoryGiven tells run which of its two ways of writing to use.
    d.priceHistory = state.priceHistory();
    if (const Json* history = listAt(payload, "priceHistory"); history && !history->empty()) {
        log.log(QString::fromUtf8("Restaurando histórico de preços..."));
        QList<PriceHistory> restored;
        for (const Json& e : *history) {
            if (!e.is_object()) {
                skip("priceHistory");
                continue;
            }
            try {
                restored << PriceHistory::fromJson(e);
            } catch (const std::exception&) {
                skip("priceHistory");
            }
        }
        requireRecords("priceHistory", *history, restored.size());
        d.priceHistory = restored;
        plan.priceHistoryGiven = true;
        log.log(QString::fromUtf8("%1 registros de histórico de preços restaurados").arg(restored.size()));
    }

    if (const Json* customers = listAt(payload, "customers")) {
        log.log(QStringLiteral("Restaurando clientes..."));
        QList<Customer> list;
        for (const Json& e : *customers) {
            if (!e.is_object()) {
                skip("customers");
                continue;
            }
            // A customer without its id (text) is a record that does not read, not a broken backup.
            try {
                list << Customer::fromMap(e);
            } catch (const std::exception& ex) {
                log.log(QStringLiteral("Erro ao restaurar cliente: ") + errorText(ex));
                skip("customers");
            }
        }
        requireRecords("customers", *customers, list.size());
        log.log(QStringLiteral("%1 clientes restaurados").arg(list.size()));
        // Assigned even when the list is empty. An absent key leaves the optional unset and the
        // stored customers untouched, while [] replaces them with none. The couriers below follow
        // the same rule.
        plan.customers = list;
    }
    if (const Json* couriers = listAt(payload, "deliveryCouriers")) {
        log.log(QStringLiteral("Restaurando motoboys..."));
        QList<DeliveryCourier> list;
        for (const Json& e : *couriers) {
            if (!e.is_object()) {
                skip("deliveryCouriers");
                continue;
            }
            DeliveryCourier c = DeliveryCourier::fromJson(e);
            // Only the id is required; a courier without a name is still restored.
            if (!c.id.isEmpty())
                list << c;
            else
                skip("deliveryCouriers");
        }
        requireRecords("deliveryCouriers", *couriers, list.size());
        log.log(QStringLiteral("%1 motoboys restaurados").arg(list.size()));
        plan.couriers = list;
    }

    if (const Json* info = objectAt(payload, "storeInfo")) {
        log.log(QString::fromUtf8("Restaurando informações da loja..."));
        // A blank id is ignored, so the installation keeps the store id it already has; otherwise
        // the trimmed text is written.
        if (const auto id = textOf(*info, "storeId"); id && !id->trimmed().isEmpty())
            plan.storeTexts.append({QString::fromLatin1(support::kStoreIdKey), id->trimmed()});
        const std::pair<const char*, const char*> texts[] = {
            {"name", "loja_nome"},       {"phone", "loja_fone"},  {"address", "loja_end1"},      {"cnpj", "loja_cnpj"},
            {"whatsapp", "loja_whatsapp"}, {"hours", "loja_hours"}, {"ctaText", "loja_cta_text"},
        };
        // An empty field does not clear anything: its key stays out of the batch, and the text
        // already stored remains.
        for (const auto& [field, key] : texts) {
            const auto value = storeText(*info, field);
            if (value && !value->isEmpty())
                plan.storeTexts.append({QString::fromLatin1(key), *value});
        }
        // Not tested for emptiness like the texts above: whatever text is present goes to
        // keepPicture, and a refusal leaves the stored logo key unwritten.
        if (const auto logo = storeText(*info, "logoPath")) {
            if (keepPicture(*logo, packageFiles))
                plan.storeTexts.append({QStringLiteral("loja_logo_path"), *logo});
            else
                log.log(QStringLiteral("Logo ignorado fora das pastas do app"));
        }
        // Three cases: absent leaves the stored setting alone, a boolean is written, and anything
        // else fails the restore instead of reading as false.
        if (const Json* cnpj = json::find(*info, "cnpjEnabled"); !json::isAbsent(cnpj)) {
            if (!cnpj->is_boolean())
                json::fail("cnpjEnabled", "boolean");
            plan.cnpjEnabled = cnpj->get<bool>();
        }
        log.log(QString::fromUtf8("Informações da loja restauradas"));
    }

    // The fee as the state reads it back: the stored form of what memory ends up holding.
    RuntimeStateStore fee;
    // Seeded from the current state, so a payload without serviceFeeConfig writes back the fee
    // already in force.
    fee.serviceFeeMode = state.serviceFeeMode();
    fee.globalServiceFeePercent = state.globalServiceFeePercent();
    fee.serviceFeeByType = state.serviceFeeByType();
    if (const Json* config = json::find(payload, "serviceFeeConfig"); !json::isAbsent(config)) {
        log.log(QString::fromUtf8("Restaurando configuração de taxa de serviço..."));
        fee.applyLoadedServiceFeeConfig(*config);
        log.log(QString::fromUtf8("Configuração de taxa de serviço restaurada"));
    }
    d.serviceFeeConfig = fee.serviceFeeConfigJson();

    if (const Json* terms = json::find(payload, "termsAcceptedAtMs"); !json::isAbsent(terms)) {
        log.log(QStringLiteral("Restaurando termos aceitos..."));
        const auto ms = integerOf(terms);
        // A value that is present but not an integer fails the restore; it is not counted as a
        // skipped record.
        if (!ms)
            json::fail("termsAcceptedAtMs", "integer");
        plan.termsAcceptedAtMs = *ms;
        log.log(QStringLiteral("Termos aceitos restaurados"));
    }

    // The local settings get the same picture rule as products and logo, handed over as a callback
    // bound to this package's files.
    plan.local = readLocalSettings(
        payload, [&packageFiles](const QString& path) { return keepPicture(path, packageFiles); }, log);
    skip("waiters.team", plan.local.skippedTeamMembers);

    if (const int total = plan.skippedTotal(); total > 0) {
        QStringList parts;
        for (const auto& [key, count] : plan.skipped)
            parts << key + QStringLiteral(": ") + QString::number(count);
        log.log(QStringLiteral("Registros ignorados: %1 (%2)").arg(total).arg(parts.join(QStringLiteral(", "))));
    }
    return plan;
}

// --- the restore ---

QCoro::Task<RestoreOutcome> BackupRestorer::restoreFile(AppState& state, QByteArray bytes, std::shared_ptr<Json> decoded)
{
    auto holdTask = m_quiesce.hold();
    co_await std::move(holdTask);
    // Built only after hold has completed, so a hold that throws is not released. From then on the
    // destructor releases the port on every way out, including an exception from decoding or from
    // run.
    struct Release {
        RestoreQuiescePort& port;
        ~Release() { port.release(); }
    } release{m_quiesce};

    // Copied into a local so the worker gets its own string and does not reach into this object
    // from another thread.
    const QString folder = m_documentsFolder;
    const qint64 nowMs = Clock::currentEpochMilliseconds();
    // Decoder errors reach the caller unchanged.
    auto decoding = runOffThreadRethrowing([bytes, folder, nowMs, decoded = std::move(decoded)]() mutable {
        return decodeBackupForRestore(bytes, folder, nowMs, std::move(decoded));
    });
    DecodedBackup backup = co_await std::move(decoding);
    // The decoder collects its messages in the result instead of logging from the worker; they are
    // written here, before run adds its own.
    for (const auto& line : backup.logLines)
        m_log.log(line);
    auto runTask = run(state, std::move(backup));
    const RestoreOutcome restored = co_await std::move(runTask);
    co_return restored;
}

// For a payload without a package: stagingFolder and packageFiles stay empty, so run has no folder
// to move, and only pictures that are the program's own files are kept.
QCoro::Task<RestoreOutcome> BackupRestorer::restorePayload(AppState& state, Json payload)
{
    auto holdTask = m_quiesce.hold();
    co_await std::move(holdTask);
    struct Release {
        RestoreQuiescePort& port;
        ~Release() { port.release(); }
    } release{m_quiesce};
    DecodedBackup decoded;
    decoded.payload = std::move(payload);
    auto runTask = run(state, std::move(decoded));
    const RestoreOutcome restored = co_await std::move(runTask);
    co_return restored;
}

// Expects the caller to hold the quiesce port. It contains no co_await, so it does not suspend
// between reading the current state and swapping in the restored data. Each failure comes out as
// restore_failed with the cause attached.
QCoro::Task<RestoreOutcome> BackupRestorer::run(AppState& state, DecodedBackup decoded)
{
    QString movedFolder;
    // A reference to the store's guard, with a copy beside it: the error handlers assign the copy
    // back, which undoes the lift below.
    auto& guard = collectionWriteGuard(m_store);
    const CollectionWriteGuard guardBefore = guard;
    // What a failure says underneath restore_failed: the backup's content, or storing it.
    QString cause = causes::writeFailed;
    RestoreOutcome outcome;
    try {
        stage(RestoreStage::decoded);
        cause = causes::invalidContent;
        BackupRestorePlan plan = readPlan(decoded.payload, state, m_store, decoded.packageFiles, m_log);
        stage(RestoreStage::planned);
        cause = causes::writeFailed;
        m_log.log(QString::fromUtf8("Finalizando restauração..."));
        outcome.skippedRecords = plan.skippedTotal();

        // One batch: what the steps and the final save of the whole state would leave.
        RestoredStateData& d = plan.data;
        // readPlan leaves these settings in plan.local. They are copied into the data for
        // AppState, while plan.local itself still writes its part of the batch further down.
        d.team = plan.local.team;
        d.waiterPaymentsEnabled = plan.local.waiterPaymentsEnabled;
        d.businessCurrencyCode = plan.local.businessCurrencyCode;
        d.appLocaleCode = plan.local.appLocaleCode;
        PreferenceBatch batch;
        // Follow-up steps handed back by the repositories. They may run only once the batch is
        // stored; if the commit throws, they are dropped uncalled and nothing acts on data that
        // was not written.
        std::vector<std::function<void()>> committed;
        guard.lift(); // the restore replaces everything, so a failed start-up load no longer matters
        SharedPrefsCatalogPersistence catalog(m_store);
        committed.push_back(catalog.addReplacementToBatch(batch, d.categories, d.products, d.tables));
        committed.push_back(ProductionSectorRepository(m_store).addReplacementToBatch(batch, d.sectors));
        // Memory keeps the working set of the restored orders, as a start over the restored store would.
        auto orders = OrdersRepository(m_store).addReplacementToBatch(batch, d.orders, d.items,
                                                                      OrdersWorkingSet::at(Clock::now(), d.cashSessions));
        committed.push_back(std::move(orders.committed));
        // Replaces the full lists with the smaller in-memory set. This has to come after
        // addReplacementToBatch, which needs every restored order for storage.
        d.orders = std::move(orders.memory.orders);
        d.items = std::move(orders.memory.items);
        OrderNumberService numbers(m_store);
        // A fresh service over the same store, loaded with the counters readPlan reconciled, so
        // the numbers written match the renumbered orders.
        numbers.replaceInMemory(d.counters);
        numbers.addToBatch(batch);
        committed.push_back(CashSessionsRepository(m_store).addReplacementToBatch(batch, d.cashSessions));
        if (plan.paymentMethodsGiven)
            PaymentMethodsRepository(m_store).addToBatch(batch, plan.paymentMethods);
        // The wizard's completion time comes from the current state and not from the backup, so a
        // restore does not change whether this installation counts as set up.
        addGlobalsToBatch(batch, d.globals, state.setupWizardCompletedAt());
        AppStatePreferencesService preferences(m_store);
        // Without a history in the payload, d.priceHistory is the state's own, so it goes through
        // the ordinary write rather than the replacement, and there is no follow-up step.
        if (plan.priceHistoryGiven)
            committed.push_back(preferences.addPriceHistoryReplacementToBatch(batch, d.priceHistory));
        else
            preferences.addPriceHistoryToBatch(batch, d.priceHistory);
        if (plan.customers)
            committed.push_back(CustomerPersistence(m_store).addReplacementToBatch(batch, *plan.customers));
        if (plan.couriers)
            committed.push_back(DeliveryCourierPersistence(m_store).addReplacementToBatch(batch, *plan.couriers));
        for (const auto& [key, value] : plan.storeTexts)
            batch.setString(key, value);
        if (plan.cnpjEnabled)
            batch.setBool(QStringLiteral("loja_cnpj_enabled"), *plan.cnpjEnabled);
        AppStatePreferencesService::addServiceFeeConfigToBatch(batch, d.serviceFeeConfig);
        if (plan.termsAcceptedAtMs)
            batch.setInt(QStringLiteral("termsAcceptedAtMs"), *plan.termsAcceptedAtMs);
        plan.local.addTo(batch);
        if (d.team)
            committed.push_back(WaiterCommissionRepository(m_store).addReplacementToBatch(batch, *d.team));
        const qint64 nowMs = Clock::currentEpochMilliseconds();
        // The restore time and the empty last issue share the batch with the data, so they are
        // stored only if the restore itself is.
        batch.setInt(statuskeys::lastRestore, nowMs);
        BackupStatusStore::addLastIssueToBatch(batch, std::nullopt, nowMs);
        stage(RestoreStage::batchBuilt);

        // The pictures move before the commit, so the paths in the batch already name existing
        // files when it is stored. In the other order, a failed rename would leave stored paths
        // that lead nowhere.
        if (!decoded.stagingFolder.isEmpty()) {
            if (!QDir().rename(decoded.stagingFolder, decoded.finalFolder))
                throw std::runtime_error("cannot move the restored pictures into place");
            // Hands the cleanup over from one name to the other: after the rename the files are
            // under finalFolder, and that is the folder the handlers must remove if the commit
            // fails.
            movedFolder = decoded.finalFolder;
            decoded.stagingFolder.clear();
        }
        // Reached in a restore without pictures too, where nothing was moved.
        stage(RestoreStage::assetsMoved);
        // The turning point: an exception up to here leaves the old data in memory, and the
        // handlers only have to undo the guard and the picture folders.
        m_store.commit(batch);
        for (const auto& done : committed)
            done();

        // The swap: assignments only, in this turn of the event loop.
        const bool trustPeriodGiven = plan.local.trustPeriodGiven;
        // d refers into plan.data, so it must not be read after this move.
        state.adoptRestoredData(std::move(plan.data));
        m_log.log(QString::fromUtf8("Restauração concluída com sucesso"));
        // What lives outside the state takes what storage now holds; it never undoes the restore.
        if (trustPeriodGiven && onTrustPeriodRestored) {
            // Has its own handler because the outer ones would delete the picture folder that the
            // stored paths now name and report a completed restore as failed.
            try {
                onTrustPeriodRestored();
            } catch (const std::exception& e) {
                m_log.log(QStringLiteral("Aviso ao aplicar configurações restauradas: ") + errorText(e));
            }
        }
    } catch (const BackupException& e) {
        // The guard was lifted for a replacement that did not finish, so its earlier state applies
        // again to later writes.
        guard = guardBefore;
        // At most one of the two folders is set, depending on whether the rename had happened;
        // removeFolder ignores the empty one.
        removeFolder(decoded.stagingFolder);
        removeFolder(movedFolder);
        m_log.log(QString::fromUtf8("Erro durante restauração: ") + e.text());
        // The original text is kept inside the new message, and cause tells unreadable content
        // from a failure to store. Decoder errors do not pass through here, as restoreFile decodes
        // before it calls run.
        throw BackupException(QStringLiteral("restore_failed"), QString::fromUtf8("Falha durante restauração: ") + e.text(),
                              cause);
    } catch (const std::exception& e) {
        // The same undo as above for errors of other types, which differ only in how their text is
        // obtained.
        guard = guardBefore;
        removeFolder(decoded.stagingFolder);
        removeFolder(movedFolder);
        m_log.log(QString::fromUtf8("Erro durante restauração: ") + errorText(e));
        throw BackupException(QStringLiteral("restore_failed"),
                              QString::fromUtf8("Falha durante restauração: ") + errorText(e), cause);
    }
    co_return outcome;
}

} // namespace mesavo::backup
