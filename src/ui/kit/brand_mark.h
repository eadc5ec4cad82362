#pragma once

#include <QWidget>

namespace mesavo::ui {

// The product's mark, drawn rather than loaded so that it stays sharp at every size: a rounded square in
// the brand colours with the initial.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(int size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

    // The same mark as a picture, for the window and tray icons.
    static QPixmap pixmap(int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
};

} // namespace mesavo::ui
