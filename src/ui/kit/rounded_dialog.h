#pragma once

#include <QDialog>

class QPainterPath;

namespace mesavo::ui {

// The frameless white card with rounded corners that every kit dialog is drawn as. Where the window
// system composes windows the corners are see-through. A plain X server without a compositor shows the
// transparent pixels of a translucent window as black, so there the window stays opaque and the corners
// are painted with the background of the window behind the dialog.
class RoundedDialog : public QDialog {
    Q_OBJECT
public:
    struct Frame {
        qreal radius = 14;
        bool border = true;         // a 1-pixel theme border around the card
        bool roundedBottom = true;  // false: a sheet standing on its window's bottom edge
    };

    RoundedDialog(Frame frame, QWidget* parent);

    // Whether see-through windows show what is behind them: under Wayland always, under X11 while a
    // compositing manager runs, elsewhere (offscreen, framebuffers) never.
    static bool translucencyAvailable();
    bool isTranslucent() const { return testAttribute(Qt::WA_TranslucentBackground); }
    // What the corners outside the card are painted with when the window is opaque.
    QColor cornerColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QPainterPath cardShape() const;

private:
    Frame m_frame;
};

} // namespace mesavo::ui
