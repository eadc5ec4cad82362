#pragma once

#include "kit/material_icon.h"

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace mesavo::ui {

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
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value;
};

// A 1 px horizontal rule in the theme's divider colour.
QFrame* makeDivider(QWidget* parent = nullptr);

} // namespace mesavo::ui
