#include "kit/bottom_sheet.h"

#include "kit/desktop_theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace mesavo::ui {

namespace {
constexpr int kRadius = 16;
constexpr int kTopGap = 48;
} // namespace

BottomSheet::BottomSheet(QWidget* content, QWidget* parent, bool fullHeight, int maxWidth)
    : QDialog(parent), m_fullHeight(fullHeight), m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("bottom-sheet"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 22, 0, 0); // room for the grab handle
    if (content)
        layout->addWidget(content);
}

void BottomSheet::place()
{
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    if (!window)
        return;
    const int width = qMin(m_maxWidth, window->width());
    const int height = m_fullHeight ? window->height() - kTopGap
                                    : qMin(sizeHint().height(), window->height() - kTopGap);
    resize(width, height);
    const QPoint origin = window->mapToGlobal(QPoint((window->width() - width) / 2, window->height() - height));
    move(origin);
}

void BottomSheet::showEvent(QShowEvent* event)
{
    place();
    QDialog::showEvent(event);
}

void BottomSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, kRadius); // square bottom corners
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::border);
    painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 9, 40, 4), 2, 2);
}

} // namespace mesavo::ui
