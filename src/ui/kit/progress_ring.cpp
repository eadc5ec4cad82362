/*
 * Draws a faint full circle with a 100-degree arc turning over it. An endless animation supplies
 * the angle and asks for a repaint at each new value; it runs only between the show and hide
 * events.
 */
#include "kit/progress_ring.h"

#include "kit/desktop_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace mesavo::ui {

ProgressRing::ProgressRing(int diameter, int stroke, QColor color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke), m_color(color.isValid() ? color : theme::primary),
      m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("progress-indicator"));
    setFixedSize(diameter, diameter);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1100);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressRing::showEvent(QShowEvent*) { m_spin->start(); }
void ProgressRing::hideEvent(QHideEvent*) { m_spin->stop(); }

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the pen falls outside the outline, and one pixel is left for smoothing: a stroke of 4
    // gives 3.
    const qreal inset = m_stroke / 2.0 + 1;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor track = m_color;
    track.setAlphaF(0.18);
    painter.setPen(QPen(track, m_stroke));
    painter.drawEllipse(box);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    const int angle = m_spin->currentValue().toDouble();
    // Qt counts sixteenths of a degree, anticlockwise; the minus makes it turn clockwise.
    painter.drawArc(box, -angle * 16, 100 * 16);
}

} // namespace mesavo::ui
