#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace mesavo::ui {

// The indeterminate circular progress indicator: an arc that turns while the widget is shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int diameter = 40, int stroke = 4, QColor color = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_stroke;
    QColor m_color;
    QVariantAnimation* m_spin;
};

} // namespace mesavo::ui
