#pragma once

#include "kit/material_icon.h"

#include <QColor>
#include <QFrame>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace mesavo::ui {

class IconLabel;

// A white card with the theme's border and corner radius; content goes into layout() (16 px padding).
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr, int padding = 16);
    QVBoxLayout* contentLayout() const { return m_layout; }

private:
    QVBoxLayout* m_layout;
};

// A card that shows one figure: an icon badge, a caption and the value under it.
class MetricCard : public Card {
    Q_OBJECT
public:
    MetricCard(MaterialIcon icon, const QString& caption, const QString& value, QWidget* parent = nullptr);
    // The report form: the icon and the value in the card's colour, an optional subtitle, compact when the
    // space given is under 150 high or 170 wide, the value shrunk to fit its width.
    MetricCard(MaterialIcon icon, const QString& caption, const QString& value, const QColor& color,
               const std::optional<QString>& subtitle, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;
    bool isCompact() const { return m_compact; }
    // The value's font size after shrinking (report form).
    int valuePixelSize() const { return m_valuePixels; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMetrics();

    QLabel* m_value;
    QLabel* m_caption = nullptr;
    QLabel* m_subtitle = nullptr;
    QFrame* m_badge = nullptr;
    IconLabel* m_icon = nullptr;
    QColor m_color;
    bool m_reportForm = false;
    bool m_compact = false;
    int m_valuePixels = 24;
};

// A 1 px horizontal rule in the theme's divider colour.
QFrame* makeDivider(QWidget* parent = nullptr);

} // namespace mesavo::ui
