/*
 * Keeps a flat list of ids and moves one row at a time, telling views through the model's signals
 * and others through moved(). A drop position becomes a destination in dropDestination(), and
 * moveRows() checks it with isMove() before touching the list.
 */
#include "catalog/reorder_list_model.h"

namespace mesavo::catalog {

ReorderListModel::ReorderListModel(QObject* parent) : QAbstractListModel(parent) {}

void ReorderListModel::setIds(const QStringList& ids)
{
    beginResetModel();
    m_ids = ids;
    endResetModel();
}

int ReorderListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_ids.size()); }

QVariant ReorderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size() || (role != Qt::DisplayRole && role != Qt::UserRole))
        return {};
    return m_ids.at(index.row());
}

bool ReorderListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                const QModelIndex& destinationParent, int destinationChild)
{
    if (count != 1 || sourceParent.isValid() || destinationParent.isValid()
        || !isMove(sourceRow, destinationChild, rowCount()))
        return false;
    // Views must hear of the move before m_ids changes, and endMoveRows() must follow once it has.
    if (!beginMoveRows(sourceParent, sourceRow, sourceRow, destinationParent, destinationChild))
        return false;
    const QString id = m_ids.takeAt(sourceRow);
    // Taking the row out shifts later rows up by one. Moving a in a, b, c from 0 to 3 leaves b, c
    // and inserts at 2, giving b, c, a.
    m_ids.insert(destinationChild > sourceRow ? destinationChild - 1 : destinationChild, id);
    endMoveRows();
    Q_EMIT moved(sourceRow, destinationChild);
    return true;
}

int ReorderListModel::dropDestination(const QList<int>& rowCentres, int y)
{
    int destination = 0;
    for (int centre : rowCentres)
        if (centre < y)
            ++destination;
    return destination;
}

bool ReorderListModel::isMove(int row, int destination, int rowCount)
{
    // The gaps just above and just below the row, row and row + 1, both leave it where it is.
    return row >= 0 && row < rowCount && destination >= 0 && destination <= rowCount && destination != row
           && destination != row + 1;
}

} // namespace mesavo::catalog
