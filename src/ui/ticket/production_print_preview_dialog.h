#pragma once

#include "models/product.h"
#include "ticket/production_print_preview_snapshot.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// What the preview was confirmed with: new items only or a full reprint, and the lines it showed.
struct ProductionPrintChoice {
    bool pendingOnly = true;
    QList<GenericOrderItem> items;
};

// The production preview's content: the two choices, what will be printed grouped by ticket, the notice
// that the items changed, and the print button. The first press after a change refreshes instead of
// printing, so only what was on screen is printed.
class ProductionPrintPreview : public QWidget {
    Q_OBJECT
public:
    using SnapshotBuilder = std::function<ProductionPrintPreviewSnapshot(bool pendingOnly)>;

    ProductionPrintPreview(const AppLocalizations& l10n, SnapshotBuilder builder, const QList<Product>& products,
                           bool desktop, QWidget* parent = nullptr);

    void select(bool pendingOnly);
    void confirm();

    bool pendingOnly() const { return m_pendingOnly; }
    bool changedNotice() const { return m_changed; }
    const ProductionPrintPreviewSnapshot& snapshot() const { return m_snapshot; }
    // The compact form's parts, laid out by the dialog.
    QWidget* choices() const { return m_choices; }
    QWidget* itemsPanel() const { return m_itemsPanel; }
    QLabel* notice() const { return m_notice; }
    QPushButton* printButton() const { return m_print; }

    // The desktop body puts the choices beside the items from this width on.
    static constexpr int kSideBySideFrom = 700;
    static constexpr int kChoicesWidth = 270;

    // Opens the compact dialog, or the desktop frame; none when closed or cancelled.
    static QCoro::Task<std::optional<ProductionPrintChoice>> open(QWidget* parent, const AppLocalizations& l10n,
                                                                 SnapshotBuilder builder, QList<Product> products,
                                                                 bool desktop);

Q_SIGNALS:
    void confirmed(ProductionPrintChoice choice);

private:
    void showSnapshot(ProductionPrintPreviewSnapshot snapshot);
    void restyleChoices();
    void fillItems();

    const AppLocalizations& m_l10n;
    SnapshotBuilder m_builder;
    QHash<QString, QString> m_names;
    bool m_desktop;
    bool m_pendingOnly = true;
    bool m_changed = false;
    ProductionPrintPreviewSnapshot m_snapshot;
    QString m_signature;
    QWidget* m_choices;
    QPushButton* m_full;
    QPushButton* m_pending;
    QWidget* m_itemsPanel;
    QStackedWidget* m_itemsStack;
    QLabel* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QLabel* m_notice;
    QPushButton* m_print;
};

// The desktop frame's body: the choices in a column beside the items, or above them when narrower.
class ProductionPreviewBody : public QWidget {
    Q_OBJECT
public:
    ProductionPreviewBody(ProductionPrintPreview* preview, QWidget* parent = nullptr);
    bool sideBySide() const { return m_side; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    ProductionPrintPreview* m_preview;
    QBoxLayout* m_layout;
    bool m_side = false;
    bool m_placed = false;
};

} // namespace mesavo::ui
