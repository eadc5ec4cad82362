#pragma once

#include "models/cash_session.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/production_sector.h"
#include "models/waiter_commission_member.h"
#include "state/store/preference_store.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace mesavo {

// The small collections, one key each. Loads never fail: a missing or unreadable value gives the empty or
// default collection. An element that cannot be read is kept as stored (and logged by position) and written
// back after the readable ones at the next save over the same store, so reading never destroys it.

class CashSessionsRepository {
public:
    explicit CashSessionsRepository(PreferenceStore& store) : m_store(store) {}
    QList<CashSession> load();
    // Refused after a failed start-up load (CollectionWriteRefused).
    void save(const QList<CashSession>& sessions);
    void addToBatch(PreferenceBatch& batch, const QList<CashSession>& sessions);
    // A restore's replacement: kept elements are left out; call the returned function once committed.
    std::function<void()> addReplacementToBatch(PreferenceBatch& batch, const QList<CashSession>& sessions);
    void removeAll(); // drops kept elements too

private:
    PreferenceStore& m_store;
};

class PaymentMethodsRepository {
public:
    explicit PaymentMethodsRepository(PreferenceStore& store) : m_store(store) {}
    static QStringList defaultMethodsForCurrency(const QString& currencyCode);
    static QString currentCurrencyCode();
    static QString methodKey(const QString& name);
    QStringList load(const std::optional<QString>& currencyCode = std::nullopt);
    void save(const QStringList& names);
    void addToBatch(PreferenceBatch& batch, const QStringList& names);

private:
    PreferenceStore& m_store;
};

class CustomerPersistence {
public:
    explicit CustomerPersistence(PreferenceStore& store) : m_store(store) {}
    QList<Customer> load();
    void save(const QList<Customer>& customers);
    // A restore's replacement: kept elements are left out; call the returned function once committed.
    std::function<void()> addReplacementToBatch(PreferenceBatch& batch, const QList<Customer>& customers);

private:
    PreferenceStore& m_store;
};

class DeliveryCourierPersistence {
public:
    explicit DeliveryCourierPersistence(PreferenceStore& store) : m_store(store) {}
    QList<DeliveryCourier> load();
    void save(const QList<DeliveryCourier>& couriers);
    // A restore's replacement: kept elements are left out; call the returned function once committed.
    std::function<void()> addReplacementToBatch(PreferenceBatch& batch, const QList<DeliveryCourier>& couriers);

private:
    PreferenceStore& m_store;
};

class WaiterCommissionRepository {
public:
    explicit WaiterCommissionRepository(PreferenceStore& store) : m_store(store) {}
    QList<WaiterCommissionMember> load();
    void save(const QList<WaiterCommissionMember>& members);
    // The same save into a batch, kept elements written back: the team lands with the orders its rates stamp.
    void addToBatch(PreferenceBatch& batch, const QList<WaiterCommissionMember>& members);
    // A restore's replacement: kept elements are left out; call the returned function once committed.
    std::function<void()> addReplacementToBatch(PreferenceBatch& batch, const QList<WaiterCommissionMember>& members);

private:
    PreferenceStore& m_store;
};

class ProductionSectorRepository {
public:
    explicit ProductionSectorRepository(PreferenceStore& store) : m_store(store) {}
    static QList<ProductionSector> defaultSectors();
    QList<ProductionSector> load();
    void save(const QList<ProductionSector>& sectors);
    // A restore's replacement: kept elements are left out; call the returned function once committed.
    std::function<void()> addReplacementToBatch(PreferenceBatch& batch, const QList<ProductionSector>& sectors);

private:
    PreferenceStore& m_store;
};

} // namespace mesavo
