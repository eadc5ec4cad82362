/*
 * Serves a flat list of sectors to a view and lets the view reorder it. A move changes the local
 * list first and is then reported to the mover callback; setSectors replaces the whole list under
 * a model reset and reports nothing.
 */
#include "printing/production_sectors_model.h"

namespace mesavo {

ProductionSectorsModel::ProductionSectorsModel(Mover mover, QObject* parent)
    : QAbstractListModel(parent), m_mover(std::move(mover))
{
}

void ProductionSectorsModel::setSectors(QList<ProductionSector> sectors)
{
    beginResetModel();
    m_sectors = std::move(sectors);
    endResetModel();
}

int ProductionSectorsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_sectors.size());
}

QVariant ProductionSectorsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_sectors.size())
        return {};
    const ProductionSector& s = m_sectors[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return s.name;
    case IdRole:
        return s.id;
    case ActiveRole:
        return s.active;
    default:
        return {};
    }
}

Qt::ItemFlags ProductionSectorsModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QAbstractListModel::flags(index);
    // Rows can be dragged but not dropped on; the root takes the drops, so a sector lands between
    // rows.
    return index.isValid() ? base | Qt::ItemIsDragEnabled : base | Qt::ItemIsDropEnabled;
}

bool ProductionSectorsModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                      const QModelIndex& destinationParent, int destinationChild)
{
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || sourceRow < 0
        || sourceRow >= m_sectors.size() || destinationChild < 0 || destinationChild > m_sectors.size())
        return false;
    // Qt refuses moves onto the row itself or just below it: they change nothing.
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow, destinationParent, destinationChild))
        return false;
    // The destination counts the moved row as still in place, while QList::move wants the final
    // index: row 0 to destination 2 ends at index 1.
    const int to = destinationChild > sourceRow ? destinationChild - 1 : destinationChild;
    m_sectors.move(sourceRow, to);
    endMoveRows();
    // Called after endMoveRows, so a mover that calls setSectors does not start a reset inside a
    // move.
    if (m_mover)
        m_mover(sourceRow, destinationChild);
    return true;
}

} // namespace mesavo
