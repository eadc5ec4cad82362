#pragma once

#include "models/generic_order.h"
#include "models/json_read.h"
#include "models/ordered_map.h"
#include "state/store/preference_store.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace mesavo {

using OrderNumberSequences = OrderedMap<QString, int>; // day key → highest number given that day

// Short order numbers that restart every calendar day, one counter per day, stored as one JSON object.
class OrderNumberService {
public:
    explicit OrderNumberService(PreferenceStore& store) : m_store(store) {}

    // The highest number among the stored orders created in [from, to) (0 for none), or none when that
    // cannot be told without the orders themselves (the store's index is not current).
    using StoredHighest = std::function<std::optional<int>(const LocalDateTime& from, const LocalDateTime& to)>;
    // With a source, nextNumber asks it instead of looking at every order of the list: the orders of this
    // process got their numbers here or from reconcile, so the day's counter covers them.
    void setStoredHighest(StoredHighest source) { m_storedHighest = std::move(source); }

    static QString dayKey(const LocalDateTime& time); // 2025-03-07
    static QString format(int number);                // 007, 042, 1234
    static OrderNumberSequences decode(const Json& value);
    static OrderNumberSequences decodeText(const QString& text);

    // Raises that day's counter in memory; the caller persists.
    int nextNumber(const LocalDateTime& time, const QList<GenericOrderPtr>& orders);
    // Repairs duplicate, missing and non-positive numbers in place; true when any order changed. The orders
    // it changed are added to renumbered, for the caller to name to the orders save (closed ones are not
    // looked at otherwise).
    bool reconcile(const QList<GenericOrderPtr>& orders, QList<GenericOrderPtr>* renumbered = nullptr);
    // The same repair on what the index keeps of every stored order (in stored order): numbers changed in
    // place, counters raised; answers the positions whose number changed.
    struct Numbered {
        QString id;
        LocalDateTime createdAt;
        std::optional<int> number;
    };
    std::vector<size_t> reconcileNumbers(std::vector<Numbered>& orders);
    // What that repair does on a day with nothing to renumber: its counter raised to its highest number.
    void coverNumber(const LocalDateTime& day, int highest);
    void persist();
    // The counters written into a batch, to land with the orders they numbered.
    void addToBatch(PreferenceBatch& batch) const;
    // Replaces the counters by the stored ones.
    void load();
    // Stored counters, reconcile, persist.
    bool initialize(const QList<GenericOrderPtr>& orders);
    bool replaceAndReconcile(const OrderNumberSequences& counters, const QList<GenericOrderPtr>& orders);
    // The same without saving (a restore stages it on a service of its own, then commits addToBatch).
    bool replaceAndReconcileUnsaved(const OrderNumberSequences& counters, const QList<GenericOrderPtr>& orders);
    void replaceInMemory(const OrderNumberSequences& counters) { m_counters = counters; }
    void clear();
    OrderNumberSequences snapshot() const { return m_counters; }

private:
    PreferenceStore& m_store;
    OrderNumberSequences m_counters;
    StoredHighest m_storedHighest;
};

} // namespace mesavo
