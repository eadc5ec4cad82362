#pragma once

#include "items/desktop_catalog_density.h"
#include "items/picker_sections.h"
#include "items/stock_settings.h"
#include "models/currency_format.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// One product card of the desktop grid, large or compact; a blocked card is dimmed and inert.
class DesktopProductCard : public QAbstractButton {
    Q_OBJECT
public:
    DesktopProductCard(const AppLocalizations& l10n, const Product& product, DesktopCatalogDensity density, bool blocked, const CurrencyFormat& money,
                       std::function<void(const Product&)> onSelect, QWidget* parent = nullptr);
    bool blocked() const { return m_blocked; }
    // True once the picture file was read and is shown instead of the placeholder.
    bool showsPicture() const { return m_pictureShown; }

    static QString descriptionOf(const AppLocalizations& l10n, const Product& product);
    static QString priceText(const Product& product, const CurrencyFormat& money);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestPicture();

    Product m_product;
    DesktopCatalogDensity m_density;
    bool m_blocked;
    QWidget* m_picture = nullptr;
    QImage m_image;
    bool m_pictureShown = false;
    QSize m_requested;
};

// The cards of one section: columns from its own width, no column gap, fixed row heights and gaps.
class DesktopSectionGrid : public QWidget {
    Q_OBJECT
public:
    DesktopSectionGrid(DesktopCatalogDensity density, QWidget* parent = nullptr);
    void addCard(DesktopProductCard* card);
    int columnCount() const { return columnsFor(m_density, width()); }

    static int columnsFor(DesktopCatalogDensity density, int width);
    static int cardHeight(DesktopCatalogDensity density) { return density == DesktopCatalogDensity::compact ? 142 : 228; }
    static int rowGap(DesktopCatalogDensity density) { return density == DesktopCatalogDensity::compact ? 9 : 12; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    DesktopCatalogDensity m_density;
    QList<DesktopProductCard*> m_cards;
};

// The desktop picker: header with the density toggle and close, the search (Ctrl+F), the "Todos" and
// category chips, and the sections' cards in one scrolling body.
class DesktopCatalogGrid : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> searchChanged;
        std::function<void(const std::optional<QString>&)> filterChanged;
        std::function<void(const Product&)> select;
        std::function<void(DesktopCatalogDensity)> densityChosen; // empty: the buttons do nothing
        std::function<void()> close;
    };

    DesktopCatalogGrid(const AppLocalizations& l10n, DesktopCatalogDensity density, Actions actions, QWidget* parent = nullptr);

    // Rebuilds the chips and the cards.
    void present(const QList<PickerSection>& sections, const QString& searchText, const std::optional<QString>& filter,
              const StockSettings& settings, const CurrencyFormat& money);
    QLineEdit* searchField() const { return m_search; }
    QScrollArea* body() const { return m_body; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshSearchEnd(const QString& text);

    const AppLocalizations& m_l10n;
    DesktopCatalogDensity m_density;
    Actions m_actions;
    QLineEdit* m_search;
    QToolButton* m_clear;
    QLabel* m_shortcutHint;
    QWidget* m_chips;
    QWidget* m_chipsDivider;
    QScrollArea* m_body;
};

} // namespace mesavo::ui
