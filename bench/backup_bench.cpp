// The complete backup at a restaurant's scale: a store of 100,000 orders (500,000 lines) and 500 photos of
// 300 KB.
//   1. Building the package into a file: time and the peak RSS it adds, against encoding the payload plus
//      Deflate of the same bytes alone (target: at most 1.5x the time, at most 2x the archive size in RSS).
//   2. Picking that package and restoring it into another data folder: time, against a bare parse of its
//      "backup.json" plus one commit of the same texts (target: at most 2x).
// Options: --orders N (100000), --photos N (500), --photo-kb N (300).

#include "backup/backup_file_dialogs.h"
#include "backup/backup_service.h"
#include "models/json_read.h"
#include "state/app_state.h"
#include "state/orders/orders_repository.h"
#include "state/store/app_folders.h"
#include "state/store/preference_store.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>
#include <zlib.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

using namespace mesavo;

namespace {

// Runs a task to its end on this thread while the event loop keeps turning, and hands back its
// result. An exception is caught inside the wrapper coroutine and rethrown from here once the wait
// is over, so a failed step ends the benchmark at its caller. The wrapper captures nothing: the
// task moves into its parameters, and the two pointers stay valid because waitFor blocks until the
// wrapper is done.
template <typename T>
T benchWait(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>* r, std::exception_ptr* e) -> QCoro::Task<> {
        try {
            *r = co_await std::move(t);
        } catch (...) {
            *e = std::current_exception();
        }
    }(std::move(task), &result, &error));
    if (error)
        std::rethrow_exception(error);
    // Without an error the wrapper has assigned the result, so the optional is filled here.
    return std::move(*result);
}

// The same wait for a task without a value, where only the exception has to be carried across.
void benchWaitVoid(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<> t, std::exception_ptr* e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            *e = std::current_exception();
        }
    }(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

// Peak RSS since the last reset, and the current RSS, in KiB (Linux).
long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The colon makes the match exact, so a field whose name merely starts the same way is passed
    // over. For a line such as "VmRSS:   5120 kB", stol skips the blanks, stops at the unit and
    // gives 5120.
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    // Reached when the status file can't be read or has no such field.
    return -1;
}
void resetPeak()
{
    // On Linux, writing 5 here sets the peak (VmHWM) back to the current RSS. The temporary stream
    // flushes and closes at the end of the statement, so the reset has happened before the
    // function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Answers the service's file questions with preset paths, so that no window opens. The paths are
// read when a dialog is asked for, which lets main set them after the service has been built but
// requires them to be set before the call that uses them.
class FixedDialogs final : public backup::BackupFileDialogs {
public:
    QString save, open;
    QCoro::Task<std::optional<QString>> savePath(QString, QString, QString) override { co_return std::optional<QString>(save); } // copies: co_return moves
    QCoro::Task<std::optional<QString>> chooseFolder(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> openFile(QString, QString) override { co_return std::optional<QString>(open); }
};

// Reads the argument after the name, so "--orders 2000" gives 2000. The fallback applies when the
// name is absent or is the last argument.
int option(const QStringList& args, const char* name, int fallback)
{
    const int at = args.indexOf(QString::fromLatin1(name));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// Fills the documents folder with photo files and the store with one product per photo and five
// lines per order. Everything derives from the loop indexes, so equal options give equal data on
// each run.
void seed(PreferenceStore& store, const QString& docs, int orderCount, int photoCount, int photoKb)
{
    QList<Product> products;
    for (int i = 0; i < photoCount; ++i) {
        QByteArray photo(photoKb * 1024, Qt::Uninitialized);
        // Seeding by index gives each photo its own bytes, the same on every run. Random bytes
        // hardly compress, much like real JPEG data.
        QRandomGenerator gen(quint32(i + 1));
        // The generator writes whole 32-bit words. The size is a multiple of 1024, so the words
        // end exactly at the buffer's end.
        gen.generate(reinterpret_cast<quint32*>(photo.data()), reinterpret_cast<quint32*>(photo.data() + photo.size()));
        QFile f(QDir(docs).filePath(QStringLiteral("produto_cardapio_%1.jpg").arg(i)));
        f.open(QIODevice::WriteOnly);
        f.write(photo);
        Product p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = QStringLiteral("Produto %1").arg(i);
        p.price = 10 + i % 40;
        p.menuImagePath = f.fileName();
        products.append(p);
    }
    SharedPrefsCatalogPersistence(store).saveProducts(products);
    QList<GenericOrderPtr> orders;
    OrderItemsById items;
    const LocalDateTime base = LocalDateTime::fromParts(2025, 1, 1, 12, 0);
    // Orders lie one minute apart, so 100,000 of them span about 69 days. Tables repeat after 30
    // and order numbers after 500: order 530 is on "Mesa 21" with number 31.
    for (int i = 0; i < orderCount; ++i) {
        auto o = std::make_shared<GenericOrder>(QStringLiteral("o%1").arg(i), QStringLiteral("Mesa %1").arg(i % 30 + 1),
                                                GenericOrderType::mesa, GenericOrderStatus::closed, std::nullopt,
                                                base + std::chrono::minutes(i));
        o->orderNumber = i % 500 + 1;
        QList<GenericOrderItem> lines;
        for (int l = 0; l < 5; ++l) {
            GenericOrderItem line;
            line.productId = QStringLiteral("p%1").arg((i + l) % std::max(1, photoCount));
            line.quantity = 1 + l % 3;
            line.unitPrice = 12.5;
            lines.append(line);
        }
        // Lines travel beside the orders, keyed by order id, and both go to the repository in one
        // call.
        items.insert(o->id, lines);
        orders.append(o);
    }
    OrdersRepository(store).saveNow(orders, items);
}

QByteArray deflated(const QByteArray& bytes)
{
    z_stream z{};
    // Negative window bits select raw Deflate without the zlib header and checksum, which is the
    // form ZIP entries hold.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound covers the worst case for these settings, so a single call with Z_FINISH can take
    // in all the input and end the stream.
    QByteArray out(int(deflateBound(&z, uLong(bytes.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

// Unpacks one entry whole into memory. The archive is declared before the entry, so it outlives
// the entry that reads from it.
QByteArray entryOf(const QString& zipPath, const QString& name)
{
    QuaZip zip(zipPath);
    zip.open(QuaZip::mdUnzip);
    zip.setCurrentFile(name);
    QuaZipFile entry(&zip);
    entry.open(QIODevice::ReadOnly);
    return entry.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int orderCount = option(args, "--orders", 100000);
    const int photoCount = option(args, "--photos", 500);
    const int photoKb = option(args, "--photo-kb", 300);

    // Declared before the store, so the folder is removed only after the store in it has been
    // destroyed.
    QTemporaryDir work;
    const QString docs = work.filePath(QStringLiteral("docs"));
    QDir().mkpath(docs);
    setApplicationDocumentsFolder(docs);
    PreferenceStore store(work.filePath(QStringLiteral("prefs.sqlite")));
    QElapsedTimer clock;
    clock.start();
    // The data must be in place before the state below initializes from the same store.
    seed(store, docs, orderCount, photoCount, photoKb);
    std::printf("store: %d orders, %d lines, %d photos of %d KB (seeded in %.1f s)\n", orderCount, orderCount * 5,
                photoCount, photoKb, clock.elapsed() / 1000.0);

    AppState state(store);
    benchWaitVoid(state.initialize());
    auto dialogs = std::make_shared<FixedDialogs>();
    backup::BackupService service(backup::BackupServiceDeps{&store, dialogs, {}, {}, docs, QString(), {}, {}, {}});

    // Baseline of the build: the payload encoded, then the same bytes deflated alone.
    clock.restart();
    const Json payload = benchWait(service.buildBackupPayload(state));
    const QByteArray payloadText = QByteArray::fromStdString(json::compact(payload));
    const double encodeMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    // This time includes reading each photo from disk as well as compressing it.
    qint64 deflatedBytes = deflated(payloadText).size();
    for (int i = 0; i < photoCount; ++i) {
        QFile f(QDir(docs).filePath(QStringLiteral("produto_cardapio_%1.jpg").arg(i)));
        f.open(QIODevice::ReadOnly);
        deflatedBytes += deflated(f.readAll()).size();
    }
    const double deflateMs = clock.nsecsElapsed() / 1e6;

    // 1. The package into a file.
    dialogs->save = work.filePath(QStringLiteral("backup.zip"));
    // The current RSS is noted and the peak reset just before the build, so the memory used by the
    // baseline's own buffers at their height doesn't count as the build's.
    const long rssBefore = statusKb("VmRSS");
    resetPeak();
    clock.restart();
    benchWait(service.saveCompleteBackupAs(state));
    const double buildMs = clock.nsecsElapsed() / 1e6;
    const long buildPeakAdded = statusKb("VmHWM") - rssBefore;
    const qint64 archiveBytes = QFileInfo(dialogs->save).size();
    std::printf("payload: %.1f MiB; archive: %.1f MiB (deflated alone: %.1f MiB)\n", payloadText.size() / 1048576.0,
                archiveBytes / 1048576.0, deflatedBytes / 1048576.0);
    std::printf("build:   %8.0f ms  vs encode %.0f + deflate %.0f = %.0f ms  -> %.2fx (target <= 1.5x)\n", buildMs,
                encodeMs, deflateMs, encodeMs + deflateMs, buildMs / (encodeMs + deflateMs));
    // The added peak is in KiB and the archive in bytes, hence the factor: 20,480 KiB over a 10
    // MiB archive prints 2.00x.
    std::printf("build RSS added: %.1f MiB = %.2fx the archive (target <= 2x)\n", buildPeakAdded / 1024.0,
                buildPeakAdded * 1024.0 / double(archiveBytes));

    // 2. Pick and restore into another data folder.
    QTemporaryDir other;
    const QString otherDocs = other.filePath(QStringLiteral("docs"));
    QDir().mkpath(otherDocs);
    // The folder is a process-wide setting, so it is switched before the second store and state
    // are created.
    setApplicationDocumentsFolder(otherDocs);
    PreferenceStore otherStore(other.filePath(QStringLiteral("prefs.sqlite")));
    AppState otherState(otherStore);
    benchWaitVoid(otherState.initialize());
    auto otherDialogs = std::make_shared<FixedDialogs>();
    otherDialogs->open = dialogs->save;
    backup::BackupService otherService(backup::BackupServiceDeps{&otherStore, otherDialogs, {}, {}, otherDocs, QString(), {}, {}, {}});
    clock.restart();
    auto picked = benchWait(otherService.pickBackupFileForRestore());
    const double pickMs = clock.nsecsElapsed() / 1e6;
    const auto outcome = benchWait(otherService.restorePickedBackup(otherState, std::move(*picked)));
    // The clock has run on since before the pick, so this figure holds pick and restore together,
    // and pickMs is a part of it.
    const double restoreMs = clock.nsecsElapsed() / 1e6;
    std::printf("restored: %lld orders in memory (the working set), %d records skipped; the pick %.0f ms of it\n",
                static_cast<long long>(otherState.genericOrders().size()), outcome.skippedRecords, pickMs);

    // Baseline of the restore: a bare parse of "backup.json" and one commit of the texts the restore left.
    const QByteArray entry = entryOf(dialogs->save, QStringLiteral("backup.json"));
    clock.restart();
    const Json parsed = Json::parse(entry.constData(), entry.constData() + entry.size());
    const double parseMs = clock.nsecsElapsed() / 1e6;
    PreferenceBatch same;
    qint64 sameChars = 0;
    int sameKeys = 0;
    // Gathers the restored texts and text lists into one batch. Values of other types are left
    // out, so the commit baseline measures the text alone.
    for (const QString& key : otherStore.keys())
        if (otherStore.typeOf(key) == PreferenceType::text) {
            const QString text = otherStore.getString(key).value_or(QString());
            same.setString(key, text);
            sameChars += text.size();
            ++sameKeys;
        } else if (otherStore.typeOf(key) == PreferenceType::textList) {
            const QStringList texts = otherStore.getStringList(key).value_or(QStringList());
            same.setStringList(key, texts);
            for (const QString& t : texts)
                sameChars += t.size();
            ++sameKeys;
        }
    std::printf("restore left %d texts and lists, %.1f M characters\n", sameKeys, sameChars / 1e6);
    QTemporaryDir third;
    // A fresh database gives the commit nothing to overwrite.
    PreferenceStore thirdStore(third.filePath(QStringLiteral("prefs.sqlite")));
    clock.restart();
    thirdStore.commit(same);
    const double commitMs = clock.nsecsElapsed() / 1e6;
    std::printf("restore: %8.0f ms  vs parse %.0f + commit %.0f = %.0f ms  -> %.2fx (target <= 2x)\n", restoreMs,
                parseMs, commitMs, parseMs + commitMs, restoreMs / (parseMs + commitMs));
    Q_UNUSED(parsed);
    // Both states are disposed while their stores still exist.
    otherState.dispose();
    state.dispose();
    setApplicationDocumentsFolder(QString());
    return 0;
}
