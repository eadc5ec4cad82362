#pragma once

#include <QLabel>

namespace mesavo::ui {

// A one-line label that cuts its text with an ellipsis to the width it gets; text() stays the full text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QString m_fullText;
};

} // namespace mesavo::ui
