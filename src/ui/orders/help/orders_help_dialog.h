#pragma once

#include "kit/desktop_customer_dialog.h"

class QGridLayout;

namespace mesavo::ui {

// The quick guide of the orders page (1020 x 740, "desktop-orders-help"): the sections, two per row when
// the body is 760 px or wider, then the keyboard shortcuts. Its one variable text is the closed-orders
// retention in hours.
class OrdersHelpDialog : public DesktopCustomerDialog {
    Q_OBJECT
public:
    OrdersHelpDialog(const AppLocalizations& l10n, int retentionHours, QWidget* parent);

    // Opens it over the parent and returns at once.
    static void show(QWidget* parent, const AppLocalizations& l10n, int retentionHours);
};

// The sections' grid: two columns from 760 px, else one.
class OrdersHelpSections : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnWidth = 760;
    explicit OrdersHelpSections(QWidget* parent = nullptr);
    void addSection(QWidget* section);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    QGridLayout* m_grid;
    QList<QWidget*> m_sections;
    int m_columns = 0;
};

} // namespace mesavo::ui
