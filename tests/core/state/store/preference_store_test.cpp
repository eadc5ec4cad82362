/*
 * Tests the SQLite-backed preference store: typed values, batches that are committed whole or not
 * at all, bulk row inserts, list patches and recovery after a killed writer. The tests collect
 * changes in a PreferenceBatch, hand it to commit() and read the result back, sometimes through a
 * store reopened on the same file. Raw SQL is used where a test needs a table of its own or must
 * see exactly how a value was stored.
 */
#include "state/store/preference_store.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMap>
#include <QSqlQuery>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace mesavo {
namespace {

class PreferenceStoreTest : public ::testing::Test {
protected:
    test::TempDataDir dir;
    // Only the path is set up here. Each test opens the store itself, so it decides when the file
    // is closed and opened again.
    QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
};

TEST_F(PreferenceStoreTest, ValuesSurviveReopenWithTheirTypes)
{
    {
        PreferenceStore store(path);
        store.setString(QStringLiteral("s"), QStringLiteral("olá"));
        store.setInt(QStringLiteral("i"), -50);
        store.setDouble(QStringLiteral("d"), 2.5);
        store.setBool(QStringLiteral("b"), false);
        store.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QString(), QStringLiteral("c")});
        store.setStringList(QStringLiteral("empty"), {});
    }
    PreferenceStore store(path);
    EXPECT_EQ(store.getString(QStringLiteral("s")), QStringLiteral("olá"));
    EXPECT_EQ(store.getInt(QStringLiteral("i")), -50);
    EXPECT_EQ(store.getDouble(QStringLiteral("d")), 2.5);
    EXPECT_EQ(store.getBool(QStringLiteral("b")), false);
    // The blank element in the middle has to keep its place. Qt treats a null and an empty string
    // as equal, so this does not tell which of the two came back.
    EXPECT_EQ(store.getStringList(QStringLiteral("l")), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")}));
    // An empty list is a present key, not an absent one.
    EXPECT_EQ(store.getStringList(QStringLiteral("empty")), QStringList());
    EXPECT_FALSE(store.getString(QStringLiteral("missing")).has_value());
    // A list counts as one key however many elements it has, and the empty one counts too.
    EXPECT_EQ(store.keys().size(), 6);
}

// The integer 1 is not accepted as a boolean, a double or a text: each getter demands the type
// that was written and throws otherwise.
TEST_F(PreferenceStoreTest, ReadingAnotherTypeIsDetected)
{
    PreferenceStore store(path);
    store.setInt(QStringLiteral("k"), 1);
    EXPECT_THROW(store.getBool(QStringLiteral("k")), PreferenceTypeError);
    EXPECT_THROW(store.getString(QStringLiteral("k")), PreferenceTypeError);
    EXPECT_THROW(store.getDouble(QStringLiteral("k")), PreferenceTypeError);
    EXPECT_THROW(store.getStringList(QStringLiteral("k")), PreferenceTypeError);
    // A write of another type replaces the value and its type.
    store.setStringList(QStringLiteral("k"), {QStringLiteral("x")});
    // Going from a list to a text also checks that the list's elements do not get in the way of
    // the new value.
    store.setString(QStringLiteral("k"), QStringLiteral("t"));
    EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("t"));
    EXPECT_EQ(store.typeOf(QStringLiteral("k")), PreferenceType::text);
}

// The rows of a bulk write are bound without Qt's driver: each value must land as the driver stores it.
TEST_F(PreferenceStoreTest, RowsOfABulkWriteAreStoredAsTheDriverStoresThem)
{
    PreferenceStore store(path);
    // Column v has no declared type, so SQLite applies no conversion and keeps each value in the
    // form in which it was bound.
    store.executeScript({QStringLiteral("CREATE TABLE t (via TEXT, k INTEGER, v)")});
    // These values expose shortcuts in binding. -9007199254740993 is one past 2^53 in size and
    // would be rounded by a double, 4000000000 does not fit a signed 32-bit integer, and the blob
    // holds a zero byte that would cut it short if read as a C string. A null string and an empty
    // one stand side by side at positions 1 and 2.
    const QList<QVariant> values{QVariant(), QVariant(QString()), QVariant(QString::fromLatin1("")), QVariant(QStringLiteral("olá")),
                                 QVariant(qint64(-9007199254740993)), QVariant(int(-7)), QVariant(uint(4000000000u)), QVariant(true),
                                 QVariant(2.5), QVariant(QByteArray("a\0b", 3)), QVariant(QByteArray()), QVariant(1.25f),
                                 QVariant(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 123)))};
    PreferenceBatch batch;
    for (int k = 0; k < values.size(); ++k)
        batch.execute("INSERT INTO t VALUES ('driver', ?, ?)", {k, values[k]});
    // The callback is asked for one row at a time and returns false when there are no more. It
    // keeps its position in its own `k`, and `values` is captured by reference, so it has to live
    // until the rows have been read.
    batch.executeRows("INSERT INTO t VALUES ('rows', ?, ?)", [&values, k = 0](QVariantList& row) mutable {
        if (k == values.size())
            return false;
        row = {k, values[k]};
        ++k;
        return true;
    });
    store.commit(batch);
    QMap<QString, QStringList> stored;
    // typeof() gives the storage class and quote() the exact literal, so an integer and a real of
    // equal value still differ. Ordering by k lines up the two lists position by position.
    store.select("SELECT via, typeof(v), quote(v) FROM t ORDER BY k", {}, [&](const QSqlQuery& q) {
        stored[q.value(0).toString()] << q.value(1).toString() + u' ' + q.value(2).toString();
    });
    // Without this size check two empty lists would compare equal, and the indexing below would go
    // out of range.
    ASSERT_EQ(stored[QStringLiteral("rows")].size(), values.size());
    EXPECT_EQ(stored[QStringLiteral("rows")], stored[QStringLiteral("driver")]);
    // A null string is stored as NULL, while an empty one stays a text of length zero.
    EXPECT_EQ(stored[QStringLiteral("rows")][1], QStringLiteral("null NULL"));
    EXPECT_EQ(stored[QStringLiteral("rows")][2], QStringLiteral("text ''"));
}

TEST_F(PreferenceStoreTest, AFailedRowOfABulkWriteLeavesNothingOfItsBatch)
{
    PreferenceStore store(path);
    // The primary key and NOT NULL give the cases below something to violate.
    store.executeScript({QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT NOT NULL)")});
    // The rows are copied into the returned callback, so it does not depend on the argument, which
    // may be a temporary.
    const auto rowsOf = [](QList<QVariantList> rows) {
        return [rows, k = 0](QVariantList& row) mutable {
            if (k == rows.size())
                return false;
            row = rows[k++];
            return true;
        };
    };
    struct Case {
        const char* name;
        QList<QVariantList> rows;
    };
    // In the first two cases row 1 is valid and the second row fails, so the insert already made
    // has to be undone. The last two give three values and one value for two placeholders.
    for (const Case& c : {Case{"a value refused", {{1, QStringLiteral("a")}, {2, QVariant()}}},
                          Case{"a key twice", {{1, QStringLiteral("a")}, {1, QStringLiteral("b")}}},
                          Case{"a value too many", {{1, QStringLiteral("a"), 3}}},
                          Case{"a value missing", {{1}}}}) {
        PreferenceBatch batch;
        // This write comes before the rows in the same batch and is valid in itself. It has to
        // disappear along with them.
        batch.setString(QStringLiteral("k"), c.name);
        batch.executeRows("INSERT INTO t (k, v) VALUES (?, ?)", rowsOf(c.rows));
        EXPECT_THROW(store.commit(batch), PreferenceError) << c.name;
        // Starting at -1 keeps a query that returned no row from passing as a count of 0.
        int count = -1;
        store.select("SELECT COUNT(*) FROM t", {}, [&](const QSqlQuery& q) { count = q.value(0).toInt(); });
        EXPECT_EQ(count, 0) << c.name;
        EXPECT_FALSE(store.contains(QStringLiteral("k"))) << c.name;
    }
    // The statement serves the next batch.
    PreferenceBatch batch;
    // The SQL text is the same as in the failed batches, and so is key 1. This works only if
    // neither a bound value nor a row was left behind.
    batch.executeRows("INSERT INTO t (k, v) VALUES (?, ?)", rowsOf({{1, QStringLiteral("a")}, {2, QStringLiteral("b")}}));
    store.commit(batch);
    QStringList texts;
    store.select("SELECT v FROM t ORDER BY k", {}, [&](const QSqlQuery& q) { texts << q.value(0).toString(); });
    EXPECT_EQ(texts, (QStringList{"a", "b"}));
}

TEST_F(PreferenceStoreTest, ListPatchWritesOnlyTheNamedElements)
{
    PreferenceStore store(path);
    store.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Each element has a sequence number that identifies it and sets its place in the list.
    // Patches name elements by that number, not by their index.
    auto elements = *store.getListElements(QStringLiteral("l"));
    ASSERT_EQ(elements.size(), 3u);
    PreferenceBatch batch;
    PreferenceListPatch patch;
    // Removing a, rewriting c as C and writing d under a number ten higher gives b, C, d. An
    // existing number is overwritten and a new one is added; gaps between the numbers do not
    // matter.
    patch.removed.push_back(elements[0].seq);
    patch.written.push_back({elements[2].seq, QStringLiteral("C")});
    patch.written.push_back({elements[2].seq + 10, QStringLiteral("d")});
    batch.patchStringList(QStringLiteral("l"), patch);
    batch.setInt(QStringLiteral("n"), 7);
    store.commit(batch);
    EXPECT_EQ(store.getStringList(QStringLiteral("l")), (QStringList{QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("d")}));
    // Patching an absent key creates the list.
    PreferenceBatch create;
    create.patchStringList(QStringLiteral("new"), PreferenceListPatch{{}, {{5, QStringLiteral("x")}}});
    store.commit(create);
    EXPECT_EQ(store.getStringList(QStringLiteral("new")), QStringList{QStringLiteral("x")});
    // Removing the key must take its elements with it, or they would show up again in the empty
    // list written next.
    store.remove(QStringLiteral("l"));
    EXPECT_FALSE(store.contains(QStringLiteral("l")));
    store.setStringList(QStringLiteral("l"), {});
    EXPECT_EQ(store.getStringList(QStringLiteral("l")), QStringList());
}

// A write left out because the value is unchanged must never hide a change made since by another write.
TEST_F(PreferenceStoreTest, AnUnchangedTextIsWrittenAgainAfterAnyOtherWriteOfItsKey)
{
    const QString k = QStringLiteral("k");
    // Each entry is a different way of changing the key between two conditional writes of "a". In
    // "same batch" the conditional write finds "a" unchanged, but the plain write after it stores
    // "b". "other value" makes the change by means of a conditional write.
    const std::vector<std::pair<const char*, std::function<void(PreferenceStore&)>>> between = {
        {"set", [&](PreferenceStore& s) { s.setString(k, QStringLiteral("b")); }},
        {"remove", [&](PreferenceStore& s) { s.remove(k); }},
        {"clear", [&](PreferenceStore& s) { s.clear(); }},
        {"list", [&](PreferenceStore& s) { s.setStringList(k, {QStringLiteral("a")}); }},
        {"same batch", [&](PreferenceStore& s) {
             PreferenceBatch batch;
             batch.setStringIfChanged(k, QStringLiteral("a"));
             batch.setString(k, QStringLiteral("b"));
             s.commit(batch);
         }},
        {"other value", [&](PreferenceStore& s) {
             PreferenceBatch batch;
             batch.setStringIfChanged(k, QStringLiteral("c"));
             s.commit(batch);
         }},
    };
    for (const auto& [name, change] : between) {
        SCOPED_TRACE(name);
        // The cases share one file, so the store is cleared before the key is set to its starting
        // value.
        PreferenceStore store(path);
        store.clear();
        PreferenceBatch first;
        first.setStringIfChanged(k, QStringLiteral("a"));
        store.commit(first);
        change(store);
        PreferenceBatch again;
        again.setStringIfChanged(k, QStringLiteral("a"));
        // A second key in the same batch checks that the rest is written whatever happens to the
        // conditional write.
        again.setInt(QStringLiteral("n"), 1);
        store.commit(again);
        EXPECT_EQ(store.getString(k), QStringLiteral("a"));
        EXPECT_EQ(store.getInt(QStringLiteral("n")), 1);
    }
}

// At least 20000 characters that depend on the number, so a value cut short or taken from another
// round does not match.
QString blobFor(qint64 i) { return QString::number(i).repeated(20000); }

// A writer killed in the middle of a burst of saves: every change it reported committed is there on reopen,
// and the values written together are consistent (no torn value, no half batch).
TEST_F(PreferenceStoreTest, KilledWriterLeavesEveryCommittedChangeAndNoTornValue)
{
    { PreferenceStore create(path); }
    // The child reports each committed number through this pipe, and the parent uses the reports
    // to decide when to kill it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test framework, or the remaining tests would run twice.
    // Its loop has no end of its own, and errors leave through _exit().
    if (child == 0) {
        close(fds[0]);
        try {
            PreferenceStore store(path);
            for (qint64 i = 1;; ++i) {
                PreferenceBatch batch;
                batch.setInt(QStringLiteral("counter"), i);
                batch.setString(QStringLiteral("blob"), blobFor(i));
                // The numbers go round 50 places in the list: round 151 writes "v151" over the
                // element with number 1. Old elements are therefore overwritten while the process
                // may be killed.
                batch.patchStringList(QStringLiteral("list"),
                                      PreferenceListPatch{{}, {{i % 50, QStringLiteral("v%1").arg(i)}}});
                store.commit(batch);
                // Reported only after commit() has returned, so each number the parent reads
                // stands for a finished batch.
                if (write(fds[1], &i, sizeof i) != sizeof i)
                    _exit(3);
            }
        } catch (...) {
            _exit(2);
        }
    }
    // The parent gives up its copy of the write end. Otherwise read() would block for good if the
    // child died early, since the pipe would never report its end.
    close(fds[1]);
    qint64 last = 0;
    qint64 value = 0;
    // Waits for 150 commits, or stops early when the pipe ends, which the check on `last` below
    // then catches.
    while (last < 150 && read(fds[0], &value, sizeof value) == sizeof value)
        last = value;
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so that no other process still has the file open when
    // it is opened again.
    waitpid(child, &status, 0);
    close(fds[0]);
    // Leaving with code 2 or 3 means that the writer failed by itself and the kill was never put
    // to the test.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended on its own: " << status;
    ASSERT_GE(last, 150);

    PreferenceStore store(path);
    const qint64 counter = store.getInt(QStringLiteral("counter")).value_or(0);
    // The counter may be ahead of `last`, as the child went on committing between the last number
    // read and the kill. It must not be behind.
    EXPECT_GE(counter, last);
    // Everything else is compared with the stored counter and not with `last`: the blob and the
    // list element have to come from the same batch as the counter.
    EXPECT_EQ(store.getString(QStringLiteral("blob")), blobFor(counter));
    const auto list = *store.getListElements(QStringLiteral("list"));
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.seq == counter % 50; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->value, QStringLiteral("v%1").arg(counter));
}

} // namespace
} // namespace mesavo
