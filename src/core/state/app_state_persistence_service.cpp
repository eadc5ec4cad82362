/*
 * Flattens the in-memory table orders into storable records and puts them in one batch with the
 * generic orders and their lines, so that they land in a single commit. persistOrders runs the
 * whole cycle itself, while addOrdersToBatch leaves the commit to a caller with more to write in
 * the same transaction. The fee configuration goes separately, through the preferences service.
 */
#include "state/app_state_persistence_service.h"

#include <QDebug>

namespace mesavo {

// The records follow QHash iteration order, which is unspecified, so their sequence carries no
// meaning.
QList<PersistedOrder> AppStatePersistenceService::toPersisted(const LegacyOrdersByTable& legacyOrders)
{
    QList<PersistedOrder> result;
    for (auto it = legacyOrders.cbegin(); it != legacyOrders.cend(); ++it) {
        // A table mapped to a null order yields no record: three entries with one null give two
        // records.
        if (!it.value())
            continue;
        PersistedOrder order;
        order.tableId = it.key();
        order.closed = it.value()->status == OrderStatus::closed;
        // A line keeps the product's id rather than the product, so reading it back needs the
        // catalogue.
        for (const auto& item : it.value()->items)
            order.items.append(PersistedOrderItem{item.product.id, item.quantity, item.note});
        order.createdAtMs = it.value()->createdAt.toEpochMilliseconds();
        result.append(order);
    }
    return result;
}

void AppStatePersistenceService::persistOrders(const LegacyOrdersByTable& legacyOrders,
                                               const QList<GenericOrderPtr>& orders, const OrderItemsById& items)
{
    PreferenceBatch batch;
    auto saved = addOrdersToBatch(batch, legacyOrders, orders, items);
    m_store.commit(batch);
    // Reached only when the commit did not throw, so the repository's follow-up never runs for a
    // batch that failed.
    saved();
}

std::function<void()> AppStatePersistenceService::addOrdersToBatch(PreferenceBatch& batch,
                                                                   const LegacyOrdersByTable& legacyOrders,
                                                                   const QList<GenericOrderPtr>& orders,
                                                                   const OrderItemsById& items)
{
    SharedPrefsCatalogPersistence(m_store).addOrdersToBatch(batch, toPersisted(legacyOrders));
    return OrdersRepository(m_store).addToBatch(batch, orders, items);
}

void AppStatePersistenceService::persistServiceFeeConfig(const RuntimeStateStore& runtime,
                                                         AppStatePreferencesService& preferences,
                                                         const std::function<void(const QString&)>& trace)
{
    const Json config = runtime.serviceFeeConfigJson();
    try {
        if (trace)
            trace(QStringLiteral("[AppState] Salvando config de taxa: ") + QString::fromStdString(config.dump()));
        preferences.saveServiceFeeConfig(config);
        if (trace)
            trace(QStringLiteral("[AppState] Config de taxa salva com sucesso!"));
    } catch (const std::exception& e) {
        const QString line = QStringLiteral("[AppState] Erro ao salvar config de taxa de servico: ") + QString::fromUtf8(e.what());
        if (trace)
            trace(line);
        else
            qWarning().noquote() << line;
        throw;
    }
}

} // namespace mesavo
