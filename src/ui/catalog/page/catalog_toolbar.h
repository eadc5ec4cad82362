#pragma once

#include <QString>
#include <QWidget>

namespace mesavo {
class AppLocalizations;
}

class QLineEdit;
class QToolButton;
class QPushButton;

namespace mesavo::ui {

// The catalog's search field and category buttons; compact below 700 pixels.
class CatalogToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 700;

    explicit CatalogToolbar(const AppLocalizations& l10n, QWidget* parent = nullptr);

    // A changed text replaces the field's, caret at the end; the same text leaves the user's typing alone.
    void setSearchText(const QString& text);
    bool isCompact() const { return m_compact; }

Q_SIGNALS:
    void searchChanged(const QString& text);
    void addCategoryRequested();
    void reorderCategoriesRequested();
    void shareMenuRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QLineEdit* m_search;
    QToolButton* m_clear;
    QPushButton* m_category;
    QToolButton* m_reorder;
    QToolButton* m_share;
    bool m_compact = false;
    bool m_laidOut = false;
};

} // namespace mesavo::ui
