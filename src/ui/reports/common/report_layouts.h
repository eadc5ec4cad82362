#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QBoxLayout;

namespace mesavo::ui {

// Tiles in columns that depend on the grid's own width; each tile is (width - gaps) / columns wide. The
// grid takes the height it needs and never scrolls by itself.
class ReportColumnGrid : public QWidget {
    Q_OBJECT
public:
    using Columns = std::function<int(int width)>;
    // The tile height for a tile width and a column count; none (-1) takes the tallest tile's own height.
    using TileHeight = std::function<int(int tileWidth, int columns)>;

    ReportColumnGrid(Columns columns, TileHeight tileHeight, int horizontalGap, int verticalGap, QWidget* parent = nullptr);

    void addTile(QWidget* tile);
    const QList<QWidget*>& tiles() const { return m_tiles; }
    int columnsFor(int width) const { return std::max(1, m_columns(width)); }
    int columnCount() const { return columnsFor(width()); }
    int tileWidthFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int tileHeightFor(int width) const;
    void place();

    Columns m_columns;
    TileHeight m_tileHeight;
    int m_hGap;
    int m_vGap;
    QList<QWidget*> m_tiles;
};

// Two parts side by side (with their stretch factors, aligned at the top) when the row's own width reaches
// the breakpoint, else one above the other, the first on top.
class ReportSplitRow : public QWidget {
    Q_OBJECT
public:
    ReportSplitRow(QWidget* first, QWidget* second, int breakpoint, int firstStretch, int secondStretch, int gap,
                   QWidget* parent = nullptr);
    bool isSideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool sideBySide);

    QBoxLayout* m_layout;
    QWidget* m_first;
    QWidget* m_second;
    int m_breakpoint;
    int m_firstStretch;
    int m_secondStretch;
    bool m_sideBySide = false;
};

} // namespace mesavo::ui
