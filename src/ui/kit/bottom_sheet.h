#pragma once

#include <QDialog>

namespace mesavo::ui {

// A modal sheet that rises from the bottom edge of its window, with rounded top corners and a grab
// handle. The content fills it; fullHeight lets it take the whole window height (minus a top gap).
class BottomSheet : public QDialog {
    Q_OBJECT
public:
    BottomSheet(QWidget* content, QWidget* parent, bool fullHeight = false, int maxWidth = 760);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place();

    bool m_fullHeight;
    int m_maxWidth;
};

} // namespace mesavo::ui
