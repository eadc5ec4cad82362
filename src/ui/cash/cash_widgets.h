#pragma once

#include "kit/material_icon.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mesavo::ui::cash {

// The colours that carry meaning on the cash screens.
namespace palette {
inline const QColor accent{0xB9, 0x4C, 0x2D}; // terracotta
inline const QColor green{0x2E, 0x7D, 0x32};
inline const QColor red{0xC6, 0x28, 0x28};
inline const QColor amber{0xB2, 0x6A, 0x00};
inline const QColor slate{0x54, 0x6E, 0x7A};
inline const QColor blue{0x15, 0x65, 0xC0};
inline const QColor orange{0xE6, 0x51, 0x00};
inline const QColor panelBorder{0xE6, 0xDF, 0xD8}; // warm grey
} // namespace palette

// A white panel with rounded corners and a thin warm-grey border.
class CashPanel : public QFrame {
    Q_OBJECT
public:
    explicit CashPanel(QWidget* parent = nullptr, int margin = 18);
    QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

// A tinted tile: icon, small grey label, one bold line of value.
class CashMetricTile : public QFrame {
    Q_OBJECT
public:
    CashMetricTile(const QString& label, const QString& value, MaterialIcon icon, const QColor& accent,
                   QWidget* parent = nullptr);
    QLabel* valueLabel() const { return m_value; }

private:
    QLabel* m_value;
};

QLabel* makeStatusPill(const QString& text, const QColor& accent, QWidget* parent);
// Label at the left, value at the right; emphasised: larger and bold.
QWidget* makeSummaryLine(const QString& label, const QString& value, const QColor& color, bool emphasised,
                         QWidget* parent, const QString& objectName = {});
QLabel* makeQuietEmpty(const QString& text, QWidget* parent);
QWidget* makeSectionLabel(MaterialIcon icon, const QString& text, QWidget* parent);
QLabel* makePlainLabel(const QString& text, QWidget* parent, const QString& role = {});
// A push button with an icon glyph; variant is the style sheet's ("filled", "outlined"), accent recolours it.
QPushButton* makeCashButton(const QString& text, MaterialIcon icon, const char* variant, const QColor& accent,
                                  QWidget* parent, const QString& objectName);
QString tinted(const QColor& color, int alpha);

} // namespace mesavo::ui::cash
