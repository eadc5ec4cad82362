/*
 * Gives backup tests a complete data folder and the means to compare it before and after an
 * operation. DataFolder owns the temporary directory, the preference store, the state and a
 * service, which exist only once load() has been called. The service talks to scripted dialogs and
 * a capturing share target, whose answers a test sets beforehand and whose records it reads
 * afterwards. The dump functions turn the store, the state in memory or the database files into
 * plain values, so that one equality check shows whether anything changed.
 */
#pragma once

#include "backup/backup_service.h"
#include "share/share_hand_off.h"
#include "state/app_state.h"
#include "state/store/app_folders.h"
#include "state/store/preference_keys.h"
#include "state/store/record_repositories.h"
#include "state/store/shared_prefs_catalog_persistence.h"

#include "support/task_wait.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <qcoro/qcorotimer.h>
#include <QDir>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace mesavo::test::backupfix {

// Dialog answers set by the test; none is a cancel.
class ScriptedDialogs final : public backup::BackupFileDialogs {
public:
    std::optional<QString> save, folder, open;
    int saveCalls = 0;
    int delayMs = 0; // the save dialog stays open this long
    // Only the suggested name is recorded. The count goes up before the delay, so a test can see
    // that the dialog is open while it is still waiting.
    QCoro::Task<std::optional<QString>> savePath(QString, QString suggested, QString) override
    {
        ++saveCalls;
        lastSuggested = suggested;
        // Without a delay the coroutine never suspends, and the answer is there as soon as the
        // call returns.
        if (delayMs > 0) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(delayMs));
            co_await std::move(pause);
        }
        co_return std::optional<QString>(save); // a copy: co_return would move from the member
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString) override { co_return std::optional<QString>(folder); }
    QCoro::Task<std::optional<QString>> openFile(QString, QString) override { co_return std::optional<QString>(open); }
    QString lastSuggested;
};

// A share target that keeps what it was handed, or dismisses.
class CapturingShare final : public ShareHandOff {
public:
    bool dismiss = false;
    QString saveDir;
    QList<ShareSaveRequest> requests;
    // The request is recorded before the dismissal is looked at, so a test can inspect what was
    // offered even when nothing was saved. Otherwise saveDir must name an existing folder; a file
    // already there under the same name is overwritten.
    QCoro::Task<ShareSaveResult> saveFiles(ShareSaveRequest request) override
    {
        requests.append(request);
        // A default result stands for a share that the user closed.
        if (dismiss)
            co_return ShareSaveResult{};
        ShareSaveResult result{true, {}};
        for (const auto& f : request.files) {
            QFile out(saveDir + QLatin1Char('/') + f.fileName);
            out.open(QIODevice::WriteOnly);
            out.write(f.bytes);
            result.paths << out.fileName();
        }
        co_return result;
    }
    bool openFile(const QString&) override { return true; }
    void copyText(const QString&) override {}
    // Nothing is opened or copied by these three; they give fixed answers to satisfy the
    // interface.
    ChatLinkResult openChatLink(const QString&) override { return ChatLinkResult::copied; }
};

// Every key of the store with its type and value, to compare a store before and after.
inline QMap<QString, QString> dumpStore(const PreferenceStore& store)
{
    // A QMap is ordered by key, so two dumps compare equal whatever order the store lists its keys
    // in.
    QMap<QString, QString> out;
    for (const QString& key : store.keys()) {
        const auto type = store.typeOf(key);
        QString value;
        switch (type.value_or(PreferenceType::text)) {
        case PreferenceType::text: value = store.getString(key).value_or(QString()); break;
        case PreferenceType::integer: value = QString::number(store.getInt(key).value_or(0)); break;
        // 17 significant digits tell any two different doubles apart; with fewer, a small change
        // could go unnoticed.
        case PreferenceType::real: value = QString::number(store.getDouble(key).value_or(0), 'g', 17); break;
        case PreferenceType::boolean: value = store.getBool(key).value_or(false) ? "true" : "false"; break;
        // Joined with the unit separator, a character unlikely in real text, so the lists "a,b"
        // and "a", "b" stay different.
        case PreferenceType::textList: value = store.getStringList(key).value_or(QStringList()).join(QChar(0x1f)); break;
        }
        // The type goes in front, so the integer 1 and the text "1" do not look the same.
        out.insert(key, QString::number(int(type.value_or(PreferenceType::text))) + QLatin1Char(':') + value);
    }
    return out;
}

// The state's collections and settings in memory, as text.
inline QStringList dumpMemory(const AppState& s)
{
    // Each line starts with a tag for its collection and keeps the state's own order, so a
    // reordered list counts as a change too.
    QStringList out;
    for (const auto& p : s.products())
        out << "p:" + QString::fromStdString(p.toJson().dump());
    for (const auto& c : s.categories())
        out << "c:" + QString::fromStdString(c.toJson().dump());
    for (const auto& t : s.tables())
        out << "t:" + t.id + QString::number(t.number);
    for (const auto& o : s.genericOrders())
        out << "o:" + QString::fromStdString(o->toJson().dump());
    const auto items = s.genericOrderItems();
    QStringList ids = items.keys();
    // Sorted so that the result does not depend on the order in which the map gives its keys.
    ids.sort();
    for (const auto& id : ids)
        for (const auto& i : items.value(id))
            out << "i:" + id + QString::fromStdString(i.toJson().dump());
    for (const auto& c : s.cashSessions())
        out << "cs:" + QString::fromStdString(c->toJson().dump());
    for (const auto& h : s.priceHistory())
        out << "h:" + QString::fromStdString(h.toJson().dump());
    for (const auto& sec : s.productionSectors())
        out << "s:" + QString::fromStdString(sec.toJson().dump());
    for (const auto& e : s.orderNumberSequences())
        out << "n:" + e.first + QString::number(e.second);
    out << QStringLiteral("g:%1%2%3%4%5%6%7%8")
               .arg(s.enableStockControl()).arg(s.allowNegativeStock()).arg(s.minNegativeStock())
               .arg(s.minNegativeWeightStock()).arg(s.allowDeleteOpenOrders()).arg(s.allowDeleteClosedOrders())
               .arg(s.hideCashScreen()).arg(s.closedOrdersRetentionHours());
    out << "fee:" + QString::number(int(s.serviceFeeMode())) + QString::number(s.globalServiceFeePercent());
    for (const auto& m : s.waiterCommissionMembers())
        out << "w:" + QString::fromStdString(m.toJson().dump());
    out << QStringLiteral("wp:%1").arg(s.waiterPaymentsEnabled());
    // A dash stands for a value that is not set.
    out << "cur:" + s.businessCurrencyCode().value_or(QStringLiteral("-")) + " lang:" + s.appLocaleCode().value_or(QStringLiteral("-"));
    return out;
}

// The bytes of the store's files (the database and its write-ahead log), to see that nothing was written.
inline QByteArray storeFileBytes(const PreferenceStore& store)
{
    // A file that is missing or cannot be opened adds nothing, so a log that appears between two
    // calls changes the result. The suffix in front of each part keeps the two files apart.
    QByteArray out;
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile file(store.filePath() + suffix);
        if (file.open(QIODevice::ReadOnly))
            out += suffix.toUtf8() + ':' + file.readAll() + '|';
    }
    return out;
}

// Several rounds, because handling one event can queue another. The fixed number keeps it from
// running on forever if events keep coming.
inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// One data folder: a store, its state, its documents folder and a service over them.
struct DataFolder {
    // Must stay the first member: docs and store take their paths from it, and the directory has
    // to outlast the open database.
    TempDataDir dir;
    QString docs = dir.filePath(QStringLiteral("docs"));
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<CapturingShare> share = std::make_shared<CapturingShare>();
    std::unique_ptr<AppState> state;
    std::unique_ptr<backup::BackupService> service;
    // Counts from the end of load(). A second load() adds to it rather than starting again from
    // zero.
    int notifications = 0;

    DataFolder()
    {
        QDir().mkpath(docs);
        // A setting for the whole process, so only one DataFolder should be alive at a time.
        setApplicationDocumentsFolder(docs);
    }
    // Service, then state, and the store last as a member. The documents folder is cleared so that
    // the next test does not point into a deleted directory.
    ~DataFolder()
    {
        service.reset();
        if (state)
            state->dispose();
        setApplicationDocumentsFolder(QString());
    }

    // Can be called again to reopen the same store as a restart would. References to the earlier
    // state are invalid from then on.
    AppState& load()
    {
        service.reset();
        state = std::make_unique<AppState>(store);
        waitOrThrow(state->initialize());
        drainEvents();
        // Added after start-up has settled, so that notifications from initialize() are not
        // counted.
        state->addListener([this] { ++notifications; });
        service = std::make_unique<backup::BackupService>(
            backup::BackupServiceDeps{&store, dialogs, share, {}, docs, QString(), {}, {}, {}});
        return *state;
    }

    // Replaces a file of the same name. The file is closed on return, so the bytes are in place
    // when the caller uses the path.
    QString writeDoc(const QString& name, const QByteArray& bytes) const
    {
        QFile f(docs + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
};

} // namespace mesavo::test::backupfix
