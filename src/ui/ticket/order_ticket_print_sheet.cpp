/*
 * Builds the ticket's print menu as a column of pressable rows and puts it in a bottom sheet. The
 * menu prints nothing itself: a press emits closeRequested and then queues the callback the caller
 * supplied for that row. The static show ties that signal to the sheet's accept, so the content
 * needs no knowledge of its container. A callback left empty still gives a row, which then only
 * closes the menu.
 */
#include "ticket/order_ticket_print_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QFontMetrics>
#include <QTimer>

namespace mesavo::ui {

TicketSheetEntry::TicketSheetEntry(MaterialIcon icon, const QString& title, const QString& subtitle, QWidget* parent,
                                   int subtitleLines)
    : QPushButton(parent), m_body(new QWidget(this))
{
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 12px; background: transparent;"
                                 " padding: 0; } QPushButton:hover { background: #F3F4F6; }"));
    setAccessibleName(title);
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    auto* tile = new QFrame(m_body);
    tile->setFixedSize(40, 40);
    tile->setStyleSheet(QStringLiteral("background: #FFEFE7; border-radius: 10px;"));
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new IconLabel(icon, 22, theme::primary, tile), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* heading = new QLabel(title, m_body);
    heading->setObjectName(QStringLiteral("ticket-sheet-entry-title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; color: #20282C; background: transparent;"));
    texts->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, m_body);
        sub->setObjectName(QStringLiteral("ticket-sheet-entry-subtitle"));
        sub->setTextFormat(Qt::PlainText);
        // A one-line subtitle neither wraps nor gets a height cap, so the cap below applies only
        // from two lines on.
        sub->setWordWrap(subtitleLines > 1);
        sub->setStyleSheet(QStringLiteral("font-size: 12px; color: #747B87; background: transparent;"));
        if (subtitleLines > 1) {
            // At most that many lines, cut at the last with an ellipsis.
            const QFontMetrics metrics(sub->font());
            // With a line spacing of 15 and two lines, the cap is 15 * 2 + 2 = 32 pixels.
            sub->setMaximumHeight(metrics.lineSpacing() * subtitleLines + 2);
        }
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    // The labels and the tile cover the button, so they must let the mouse through for it to see
    // presses and hover over its whole area. The search is recursive but runs once, so a child
    // added after this point would block clicks. It also leaves out m_body itself, which is set
    // separately.
    for (auto* child : m_body->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_body);
}

// QPushButton works out its hint from its own text and icon, and both are empty here, so the hint
// comes from the inner layout instead. The minimum applies to width and height separately: a body
// of 180 by 60 gives 240 by 60.
QSize TicketSheetEntry::sizeHint() const
{
    return m_body->sizeHint().expandedTo(QSize(240, 56));
}

OrderTicketPrintSheet::OrderTicketPrintSheet(const AppLocalizations& l10n, bool isDelivery,
                                             QList<ProductionPrintSheetSector> sectors, Actions actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ticket-print-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(2);
    auto* title = new QLabel(l10n.print(), this);
    title->setProperty(textRole::property, textRole::title);
    title->setContentsMargins(16, 4, 16, 8);
    column->addWidget(title);
    // Adds one row and wires it up. The object name is built from the given suffix, so suffixes
    // have to differ for rows to be found by name.
    const auto entry = [this, column](MaterialIcon icon, const QString& text, const QString& subtitle, const QString& name,
                                      std::function<void()> action) {
        auto* button = new TicketSheetEntry(icon, text, subtitle, this);
        button->setObjectName(QStringLiteral("ticket-print-") + name);
        column->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, action] {
            // The menu goes first; the action starts once it is closed.
            Q_EMIT closeRequested();
            // The timer holds its own copy of the callback and has no context object, so the
            // action still runs when the sheet and this widget are already deleted by then.
            if (action)
                QTimer::singleShot(0, [action] { action(); });
        });
    };
    entry(MaterialIcon::receiptLong, l10n.printProductionComplete(), l10n.printProductionCompleteSubtitle(),
          QStringLiteral("complete"), actions.complete);
    entry(MaterialIcon::viewModule, l10n.printProductionBySectors(), l10n.printProductionBySectorsSubtitle(),
          QStringLiteral("separated"), actions.separated);
    entry(MaterialIcon::receipt, l10n.uiCupomDetalhadoCliente(), QString(), QStringLiteral("detailed"), actions.detailed);
    if (!sectors.isEmpty()) {
        for (const auto& sector : sectors) {
            // The id and the callback are copied for each row, because sector refers into a list
            // that ends with the constructor while the row's handler runs much later.
            const QString id = sector.id;
            auto run = actions.sector;
            entry(MaterialIcon::print, l10n.printProductionSectorCopy(sector.name), QString(), QStringLiteral("sector-") + id,
                  [run, id] {
                      if (run)
                          run(id);
                  });
        }
    } else {
        entry(MaterialIcon::print, l10n.uiViaBebidas(), QString(), QStringLiteral("beverages"), actions.beverages);
        entry(MaterialIcon::print, l10n.uiViaCozinha(), QString(), QStringLiteral("kitchen"), actions.kitchen);
    }
    if (isDelivery)
        entry(MaterialIcon::localShipping, l10n.uiViaEntregador(), l10n.uiEnderecoClienteFormaPagamento(),
              QStringLiteral("delivery"), actions.delivery);
}

BottomSheet* OrderTicketPrintSheet::show(QWidget* parent, const AppLocalizations& l10n, bool isDelivery,
                                         QList<ProductionPrintSheetSector> sectors, Actions actions)
{
    auto* content = new OrderTicketPrintSheet(l10n, isDelivery, std::move(sectors), std::move(actions));
    auto* sheet = new BottomSheet(content, parent, false, 560);
    sheet->setObjectName(QStringLiteral("ticket-print-menu"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BottomSheet> guard(sheet);
    // The sheet is the connection's context object, so the handler is dropped with it.
    connect(content, &OrderTicketPrintSheet::closeRequested, sheet, [guard] {
        if (guard)
            guard->accept();
    });
    // The call to open returns at once, while the menu is still showing. The returned pointer is
    // valid only until the sheet closes, so a caller that keeps it needs a QPointer.
    sheet->open();
    return sheet;
}

} // namespace mesavo::ui
