/*
 * Draws a ring with one section per row, sized by revenue, and enlarges the section under the
 * pointer. Painting and hit testing both take their angles and depths from spanOf, startAngleOf
 * and depthOf, in degrees clockwise from 12 o'clock, so what is drawn and what can be touched stay
 * aligned. Mouse events end in setTouched, which tells listeners and, with animations on, starts
 * the growth of a newly touched section; each animation step changes m_growth and repaints.
 */
#include "reports/products/product_ring_chart.h"

#include "kit/animations.h"
#include "reports/common/report_period_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

namespace mesavo::ui {

ProductRingChart::ProductRingChart(QList<reports::ProductPerformance> rows, int touched, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)), m_touched(touched), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("products-ring"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would touch
    // nothing.
    setMouseTracking(true);
    setMinimumSize(2 * (kHoleRadius + kTouchedDepth) + 20, 2 * (kHoleRadius + kTouchedDepth) + 10);
    setRows(std::move(m_rows));
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_growth = v.toDouble();
        update();
    });
}

void ProductRingChart::setRows(QList<reports::ProductPerformance> rows)
{
    m_rows = std::move(rows);
    // Negative revenue counts as zero here and in spanOf; the two have to agree or the spans would
    // not add up to 360. Revenues of 60, 30 and -10 give a total of 90 and spans of 240, 120 and 0
    // degrees.
    m_total = 0;
    for (const auto& row : m_rows)
        m_total += std::max(0.0, row.revenue);
    update();
}

QColor ProductRingChart::sectionColor(int position)
{
    static const QColor palette[10] = {QColor(0xB9, 0x4C, 0x2D), QColor(0x15, 0x65, 0xC0), QColor(0x2E, 0x7D, 0x32),
                                       QColor(0xE6, 0x51, 0x00), QColor(0x6A, 0x1B, 0x9A), QColor(0x00, 0x69, 0x5C),
                                       QColor(0x54, 0x6E, 0x7A), QColor(0xAD, 0x14, 0x57), QColor(0x45, 0x27, 0xA0),
                                       QColor(0x55, 0x8B, 0x2F)};
    return palette[position % 10];
}

double ProductRingChart::spanOf(int section) const
{
    // With no positive revenue the ring is split evenly, so 4 rows get 90 degrees each, and the
    // division by zero below is avoided.
    if (m_total <= 0)
        return m_rows.isEmpty() ? 0 : 360.0 / m_rows.size();
    return 360.0 * std::max(0.0, m_rows[section].revenue) / m_total;
}

double ProductRingChart::startAngleOf(int section) const
{
    double angle = 0;
    for (int i = 0; i < section; ++i)
        angle += spanOf(i);
    return angle;
}

double ProductRingChart::depthOf(int section) const
{
    // Only the touched section grows; one that loses the touch drops back to kDepth at once,
    // without an animation.
    if (section == m_touched)
        return kDepth + (kTouchedDepth - kDepth) * m_growth;
    return kDepth;
}

int ProductRingChart::sectionAt(const QPointF& point) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = point - centre;
    const double radius = std::hypot(d.x(), d.y());
    if (radius < kHoleRadius)
        return -1;
    // Clockwise from 12 o'clock.
    double angle = qRadiansToDegrees(std::atan2(d.x(), -d.y()));
    // Points left of the centre come out negative: one straight to the left gives -90, which
    // becomes 270.
    if (angle < 0)
        angle += 360;
    for (int i = 0; i < m_rows.size(); ++i) {
        const double start = startAngleOf(i);
        if (angle >= start && angle < start + spanOf(i))
            return radius <= kHoleRadius + depthOf(i) ? i : -1;
    }
    return -1;
}

void ProductRingChart::setTouched(int section)
{
    // The early return keeps small moves inside one section from restarting the growth or emitting
    // the signal again.
    if (section == m_touched)
        return;
    m_touched = section;
    m_animation->stop();
    // With animations off the touched section shows its full depth at once.
    m_growth = animations::enabled() ? 0 : 1;
    if (section >= 0 && animations::enabled())
        m_animation->start();
    update();
    Q_EMIT touchedChanged(section);
}

void ProductRingChart::mouseMoveEvent(QMouseEvent* event) { setTouched(sectionAt(event->position())); }
void ProductRingChart::mousePressEvent(QMouseEvent* event) { setTouched(sectionAt(event->position())); }
void ProductRingChart::mouseReleaseEvent(QMouseEvent*) { setTouched(-1); }
void ProductRingChart::leaveEvent(QEvent*) { setTouched(-1); }

void ProductRingChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    constexpr double gap = 2; // logical pixels between sections
    for (int i = 0; i < m_rows.size(); ++i) {
        const double span = spanOf(i);
        if (span <= 0)
            continue;
        const double outer = kHoleRadius + depthOf(i);
        // Half the gap is taken off each side as an angle measured at the hole's edge. A lone
        // section has no neighbour and closes into a full ring.
        const double inset = m_rows.size() > 1 ? qRadiansToDegrees(gap / 2 / kHoleRadius) : 0;
        const double from = startAngleOf(i) + inset;
        // The floor of 0.1 degrees keeps a section narrower than its two insets from getting a
        // negative sweep.
        const double sweep = std::max(0.1, span - 2 * inset);
        // Qt's angles run counter-clockwise from 3 o'clock.
        const double qtStart = 90 - from;
        QPainterPath path;
        const QRectF outerRect(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
        const QRectF innerRect(centre.x() - kHoleRadius, centre.y() - kHoleRadius, 2 * kHoleRadius, 2 * kHoleRadius);
        // The outer arc runs clockwise, hence the negative sweep, and the inner one comes back the
        // other way; arcTo joins the two with a straight edge and closeSubpath adds the last one.
        // A section from 0 degrees starts at Qt's 90.
        path.arcMoveTo(outerRect, qtStart);
        path.arcTo(outerRect, qtStart, -sweep);
        path.arcTo(innerRect, qtStart - sweep, sweep);
        path.closeSubpath();
        painter.fillPath(path, sectionColor(i));
        // The title: the product's share of the whole period.
        const double mid = qDegreesToRadians(from + sweep / 2);
        const double textRadius = kHoleRadius + depthOf(i) / 2;
        const QPointF at(centre.x() + textRadius * std::sin(mid), centre.y() - textRadius * std::cos(mid));
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(i == m_touched ? 14 : 11);
        painter.setFont(font);
        // White on the ground would be unreadable: a section too thin for its title goes without.
        const QString title = reportPercentText(m_rows[i].revenueShare);
        if (textRadius * qDegreesToRadians(sweep) < QFontMetricsF(font).horizontalAdvance(title))
            continue;
        painter.setPen(Qt::white);
        painter.drawText(QRectF(at.x() - 30, at.y() - 10, 60, 20), Qt::AlignCenter, title);
    }
    // Drawn after the loop so that no section covers the name. setRows leaves m_touched as it was,
    // so with fewer rows it may point past the end and has to be checked.
    if (m_touched >= 0 && m_touched < m_rows.size()) {
        const double from = startAngleOf(m_touched);
        const double mid = qDegreesToRadians(from + spanOf(m_touched) / 2);
        const double radius = kHoleRadius + 1.3 * depthOf(m_touched);
        const QPointF at(centre.x() + radius * std::sin(mid), centre.y() - radius * std::cos(mid));
        QFont font = painter.font();
        font.setPixelSize(12);
        font.setBold(true);
        painter.setFont(font);
        const QString name = m_rows[m_touched].productName;
        const int boxWidth = 120;
        const QFontMetrics metrics(font);
        QString text = metrics.elidedText(name, Qt::ElideRight, boxWidth * 2 - 16);
        const QRectF box(at.x() - boxWidth / 2.0, at.y() - metrics.lineSpacing() - 4, boxWidth, 2 * metrics.lineSpacing() + 8);
        painter.setPen(QColor(0, 0, 0, 30));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(sectionColor(m_touched));
        painter.drawText(box.adjusted(6, 2, -6, -2), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
}

} // namespace mesavo::ui
