#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

namespace mesavo::catalog {

// The rows of a list reordered by dragging, by id. A move names its destination counted while the moved
// row is still in place (Qt's moveRows convention, and the state's reorder calls): moving the first of
// three rows below the last reports 0 and 3. moved() carries exactly those two numbers.
class ReorderListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ReorderListModel(QObject* parent = nullptr);

    void setIds(const QStringList& ids);
    const QStringList& ids() const { return m_ids; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

    // The destination of a drop at y, given the vertical centres of the rows in order: the number of rows
    // whose centre lies above y.
    static int dropDestination(const QList<int>& rowCentres, int y);
    // Whether a move from row to destination changes anything.
    static bool isMove(int row, int destination, int rowCount);

Q_SIGNALS:
    void moved(int oldIndex, int newIndex);

private:
    QStringList m_ids;
};

} // namespace mesavo::catalog
