#pragma once

#include "state/store/preference_store.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace mesavo {

// Per-day sums of the index's rows, kept beside it: what the reports of a long period read instead of one
// row per order. Like the index they are derived data, never a second truth: every batch that writes index
// rows names the orders it changes before writing them (`addChanging`), and its end (`addRefreshed`)
// sums again, from the index rows, each day those orders were or now are closed in. A rebuilt index sums
// every day again.
//
// Days are the closing time's local day (the index's wall-clock microseconds floored to 86,400 s). Three
// sums per day:
// - the orders per group of StoredOrderSums (closing hour, type, status, settled): count, total, paid,
//   receivable and the first order's place;
// - what each method was paid, per status as those groups tell it, with the first order and the place of
//   the method in it;
// - the commission report's orders per (member id, creator, percent): count, total, first place; and apart,
//   per (member id, creator, closer), per day and per month (the closers are summed over longer spans: a
//   day's orders spread over almost as many (member, creator, closer) keys as there are orders). Pairs and
//   closers are numbered in tables of their own, so the rows carry no text.
namespace StoredOrderRollups {

// Its tables, for the index's schema; `dropped` when its version changes.
QStringList schema();
QStringList dropped();
// Every day summed from the index as it stands (after a version change, in the schema's script).
QStringList summedAgain();
bool isCurrentVersion(qint64 version);
qint64 version();

// SQL for the rollups kept beside these (StoredDetailRollups): the day of a time column (floored, in units
// of `length`: a wall-clock day of microseconds unless told), and the first day of a day's month.
QString dayOfSql(const QString& column, qint64 length = 86400000000);
QString monthOfSql(const QString& day);

// Into the batches that write the index: before rows of these seqs are written, changed or removed; every
// rollup dropped and summed again after a rebuild's rows; the changed days summed again at the end.
void addChanging(PreferenceBatch& batch, const std::vector<qint64>& seqs);
// The same for rows changing only in what their closing day sums (not their times, lines, history or
// payments): those days go dirty, nothing else.
void addClosingDaysChanging(PreferenceBatch& batch, const std::vector<qint64>& seqs);
void addRebuilt(PreferenceBatch& batch);
void addRefreshed(PreferenceBatch& batch);
// The end's two halves: the changed days marked dirty (the list of changes emptied), and every dirty day
// before today summed again. A batch may stop at the first: the days stay dirty, the readers take them
// from the rows, and a later batch's end sums them.
void addMarked(PreferenceBatch& batch);
void addSummed(PreferenceBatch& batch);

// A closing range [fromWall, toWall) cut into what the rollups answer and what index rows must: the whole
// days inside it, but for the days on which a stored order memory answers for (`heldIds`) was closed; the
// rest (the partial days at both ends, those held days) read from the rows.
class DaySplit {
public:
    static DaySplit of(const PreferenceStore& store, qint64 fromWall, qint64 toWall, const QSet<QString>& heldIds);
    // The same for sums that hold memory's orders too (a reading takes them back out): whole days but those
    // `dirtyTable` names, over microseconds [from, to) of the days that table counts.
    static DaySplit ofDirty(const PreferenceStore& store, qint64 from, qint64 to, const char* dirtyTable);

    // Whether any day comes from the rollups.
    bool any() const { return m_fromDay < m_toDay; }
    // Over the rollup tables' `day` column.
    QString rollupCondition() const;
    QVariantList rollupBinds() const;
    // The wall-clock ranges [from, to) whose index rows the rollups do not answer for (the whole range when
    // no day comes from them), in order: each read on its own, through the closing-time index.
    std::vector<std::pair<qint64, qint64>> rest() const;
    // The rollup days cut again for the sums kept per month too (the closers, the detail rollups): the whole
    // months among them (none of their days held), as the first day of each, and the other days, each a JSON
    // array to bind.
    struct Spans {
        QString months;
        QString days;
        qsizetype count = 0; // months and days
    };
    Spans closerSpans() const;

    // The first day of a day's month, and of the next month (days since 1970-01-01).
    static qint64 monthOf(qint64 day);
    static qint64 nextMonth(qint64 month);

private:
    static DaySplit cut(qint64 from, qint64 to);

    qint64 m_fromWall = 0;
    qint64 m_toWall = 0;
    qint64 m_fromDay = 0;
    qint64 m_toDay = 0;
    QString m_heldDays; // JSON array
    QSet<qint64> m_held;
};

} // namespace StoredOrderRollups

} // namespace mesavo
