#pragma once

#include "models/production_sector.h"

#include <QAbstractListModel>
#include <QList>
#include <functional>

namespace mesavo {

// The sectors as the settings list shows them, in their sort order. A move is handed on as (old index,
// destination counted while the moved sector is still in place): Qt's moveRows convention, and the
// state's reorderProductionSector.
class ProductionSectorsModel final : public QAbstractListModel {
public:
    enum Role { IdRole = Qt::UserRole + 1, ActiveRole };
    using Mover = std::function<void(int oldIndex, int destination)>;

    explicit ProductionSectorsModel(Mover mover, QObject* parent = nullptr);

    void setSectors(QList<ProductionSector> sectors);
    const QList<ProductionSector>& sectors() const { return m_sectors; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // One row at a time; false for a move that changes nothing or leaves the list.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

private:
    Mover m_mover;
    QList<ProductionSector> m_sectors;
};

} // namespace mesavo
