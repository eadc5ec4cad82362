/*
 * Lays out the choices for sharing an order and hosts them in a bottom sheet. The widget sends
 * nothing itself: a click runs the matching function from Actions, and an empty function is
 * skipped. Closing goes through the closeRequested signal, which show() ties to the bottom sheet's
 * accept(). The courier entry and the two bottom buttons emit it, while the short and full entries
 * leave closing to their callbacks.
 */
#include "ticket/order_ticket_share_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "ticket/order_ticket_print_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui {

// The click handlers capture copies of the single functions and of the text they need, so nothing
// depends on the by-value parameters once construction ends.
OrderTicketShareSheet::OrderTicketShareSheet(const AppLocalizations& l10n, QString fullText, QString shortText, bool isDelivery,
                                             Actions actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ticket-share-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 12);
    column->setSpacing(2);
    auto* title = new QLabel(l10n.uiEnviarPedido(), this);
    title->setProperty(textRole::property, textRole::title);
    title->setContentsMargins(16, 4, 16, 8);
    column->addWidget(title);

    auto* brief = new TicketSheetEntry(MaterialIcon::flashOn, l10n.uiVersaoCurtaWhatsAppRapido(), shortText, this, 2);
    brief->setObjectName(QStringLiteral("ticket-share-short"));
    column->addWidget(brief);
    // Emits no closeRequested: the sheet stays open unless sendShort closes it.
    connect(brief, &QPushButton::clicked, this, [a = actions.sendShort] {
        if (a)
            a();
    });
    auto* full = new TicketSheetEntry(MaterialIcon::receiptLong, l10n.uiVersaoCompleta(),
                                      l10n.uiIncluiAdicionaisDescontosTotaisDetalhados(), this);
    full->setObjectName(QStringLiteral("ticket-share-full"));
    column->addWidget(full);
    connect(full, &QPushButton::clicked, this, [a = actions.sendFull] {
        if (a)
            a();
    });
    // For other order types the entry is not created, so sendCourier is never called even when it
    // is set.
    if (isDelivery) {
        auto* courier = new TicketSheetEntry(MaterialIcon::localShipping, l10n.uiViaEntregador(),
                                             l10n.uiEnderecoClienteFormaPagamento2(), this);
        courier->setObjectName(QStringLiteral("ticket-share-courier"));
        column->addWidget(courier);
        // The close request comes first, so the sheet is already accepted when sendCourier starts
        // and slow work behind it doesn't keep the sheet on screen.
        connect(courier, &QPushButton::clicked, this, [this, a = actions.sendCourier] {
            Q_EMIT closeRequested();
            if (a)
                a();
        });
    }
    column->addSpacing(8);
    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(16, 0, 16, 0);
    auto* close = new QPushButton(l10n.close(), this);
    close->setObjectName(QStringLiteral("ticket-share-close"));
    close->setProperty(variant::property, variant::text);
    bottom->addWidget(close);
    bottom->addStretch(1);
    auto* copy = new QPushButton(makeIcon(MaterialIcon::notes, theme::primary, 18), l10n.copy(), this);
    copy->setObjectName(QStringLiteral("ticket-share-copy"));
    copy->setProperty(variant::property, variant::outlined);
    bottom->addWidget(copy);
    column->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &OrderTicketShareSheet::closeRequested);
    // The order matters: the text is copied, the sheet closes, and only then does copied run, so a
    // message it shows isn't raised while the sheet is still open. It is the full text that gets
    // copied, not the short one.
    connect(copy, &QPushButton::clicked, this, [this, fullText, copyText = actions.copy, copied = actions.copied] {
        if (copyText)
            copyText(fullText);
        Q_EMIT closeRequested();
        if (copied)
            copied();
    });
}

// Returns with the sheet open, without waiting for a choice; that arrives through the actions. The
// sheet deletes itself on closing, so a caller that keeps the pointer needs a QPointer.
BottomSheet* OrderTicketShareSheet::show(QWidget* parent, const AppLocalizations& l10n, QString fullText, QString shortText,
                                         bool isDelivery, Actions actions)
{
    auto* content = new OrderTicketShareSheet(l10n, std::move(fullText), std::move(shortText), isDelivery, std::move(actions));
    auto* sheet = new BottomSheet(content, parent, false, 560);
    sheet->setObjectName(QStringLiteral("ticket-share-menu"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BottomSheet> guard(sheet);
    connect(content, &OrderTicketShareSheet::closeRequested, sheet, [guard] {
        if (guard)
            guard->accept();
    });
    sheet->open();
    return sheet;
}

} // namespace mesavo::ui
