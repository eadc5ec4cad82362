#pragma once

#include "reports/product_performance.h"

#include <QList>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace mesavo::ui {

// The ring of the product report: one section per row sized by its revenue, titled with its share of the
// whole period. The section under the pointer grows from 60 to 70 deep and shows the product's name
// outside the ring. Painted by hand: the chart library can only pull a pie slice out, not deepen it.
class ProductRingChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHoleRadius = 60;
    static constexpr int kDepth = 60;
    static constexpr int kTouchedDepth = 70;

    explicit ProductRingChart(QList<reports::ProductPerformance> rows, int touched = -1, QWidget* parent = nullptr);

    // New figures for the same ring: the touched section stays where it is.
    void setRows(QList<reports::ProductPerformance> rows);
    static QColor sectionColor(int position);
    int touchedSection() const { return m_touched; }
    // The section under a point of the widget, or -1.
    int sectionAt(const QPointF& point) const;
    // The depth a section is drawn with now (the touched one animates to its larger depth).
    double depthOf(int section) const;

Q_SIGNALS:
    void touchedChanged(int section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setTouched(int section);
    double startAngleOf(int section) const; // degrees, clockwise from 12 o'clock
    double spanOf(int section) const;

    QList<reports::ProductPerformance> m_rows;
    double m_total = 0;
    int m_touched = -1;
    double m_growth = 1; // 0..1 of the touched section's extra depth
    QVariantAnimation* m_animation;
};

} // namespace mesavo::ui
