/*
 * Offers a search field and catalog buttons and reports their use as signals, without touching the
 * catalog itself. The page holds the search text: typing and the clear button emit searchChanged,
 * and the page answers with setSearchText(), which updates the field and the clear button.
 * relayout() arranges the same widgets in a row or, when narrow, in a column.
 */
#include "catalog/page/catalog_toolbar.h"

#include "kit/flow_layout.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

CatalogToolbar::CatalogToolbar(const AppLocalizations& l10n, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("catalogToolbar"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("catalogSearchField"));
    m_search->setPlaceholderText(l10n.catalogSearchPlaceholder());
    m_search->setClearButtonEnabled(false);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("catalogSearchClear"));
    m_clear->setText(QStringLiteral("×"));
    m_clear->setToolTip(l10n.catalogClearSearch());
    m_clear->hide();
    m_category = new QPushButton(l10n.categorySingular(), this);
    m_category->setObjectName(QStringLiteral("catalogAddCategory"));
    m_reorder = new QToolButton(this);
    m_reorder->setObjectName(QStringLiteral("catalogReorderCategories"));
    m_reorder->setText(QStringLiteral("⇅"));
    m_reorder->setToolTip(l10n.catalogOrganizeCategories());
    m_share = new QToolButton(this);
    m_share->setObjectName(QStringLiteral("catalogShareMenu"));
    m_share->setText(QStringLiteral("↗"));
    m_share->setToolTip(l10n.catalogShareMenu());

    // textEdited is emitted for the user's edits but not for setText(), so setSearchText() does
    // not come back as a new search.
    connect(m_search, &QLineEdit::textEdited, this, &CatalogToolbar::searchChanged);
    // The field is not emptied here; the empty text returns through setSearchText().
    connect(m_clear, &QToolButton::clicked, this, [this] { Q_EMIT searchChanged(QString()); });
    connect(m_category, &QPushButton::clicked, this, &CatalogToolbar::addCategoryRequested);
    connect(m_reorder, &QToolButton::clicked, this, &CatalogToolbar::reorderCategoriesRequested);
    connect(m_share, &QToolButton::clicked, this, &CatalogToolbar::shareMenuRequested);
    relayout();
}

void CatalogToolbar::setSearchText(const QString& text)
{
    if (m_search->text() != text) {
        m_search->setText(text);
        m_search->setCursorPosition(int(text.size()));
    }
    m_clear->setVisible(!text.isEmpty());
}

void CatalogToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Lays out again only when the width crosses the limit: 720 to 690 does, 690 to 650 does not.
    if ((event->size().width() < kCompactBelow) != m_compact)
        relayout();
}

void CatalogToolbar::relayout()
{
    m_compact = width() < kCompactBelow;
    // A widget accepts a new layout only once the old one is gone. Deleting a layout leaves its
    // widgets alive, as they belong to the toolbar; on the first call there is none to delete.
    delete layout();
    if (m_compact) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto* field = new QHBoxLayout;
        field->addWidget(m_search, 1);
        field->addWidget(m_clear);
        column->addLayout(field);
        auto* buttons = new FlowLayout(nullptr, 8);
        buttons->addWidget(m_category);
        buttons->addWidget(m_reorder);
        buttons->addWidget(m_share);
        column->addLayout(buttons);
        m_share->show();
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(m_search, 1);
        row->addWidget(m_clear);
        row->addWidget(m_category);
        row->addWidget(m_reorder);
        row->addWidget(m_share);
        // The wide workspace's header offers sharing.
        m_share->hide();
    }
}

} // namespace mesavo::ui
