/*
 * Shows what a production print would contain and hands the confirmed choice back to an awaiting
 * caller. A SnapshotBuilder supplies the content: the constructor, select and confirm each ask it
 * for a snapshot, and showSnapshot spreads the result over the two cards, the list, the notice and
 * the print button. m_signature belongs to the snapshot on screen, and confirm compares a fresh
 * one with it before it emits confirmed. open builds either a desktop frame or a compact dialog,
 * moves the preview's parts into that layout and suspends until the dialog finishes.
 */
#include "ticket/production_print_preview_dialog.h"

#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/rounded_dialog.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <algorithm>

namespace mesavo::ui {

namespace {

// A press-able card whose size is its content's: a plain push button would clip the wrapped hint.
class PreviewChoiceButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // QPushButton works out its hints from its own text and icon, and this card sets neither. The
    // layout inside holds the real content, so the hints come from there once it exists.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // Asks the layout how tall the wrapped hint gets at this width. Without a layout it answers
    // -1, the usual QWidget reply for a height that does not depend on the width.
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }
};

// Builds one card: a round mark on the left, a heading and a wrapped hint on the right. The
// checked look is left to restyleChoices, which finds the mark again by its object name, so the
// two names must stay equal.
QPushButton* previewChoice(const QString& title, const QString& hint, const QString& name, QWidget* parent)
{
    auto* button = new PreviewChoiceButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setCheckable(true);
    button->setAccessibleName(title);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* mark = new QLabel(button);
    mark->setObjectName(QStringLiteral("production-preview-mark"));
    // The 20 pixel square goes with the 10 pixel radius set in restyleChoices, which together make
    // a circle. With the chosen state's 6 pixel border, 20 - 2 * 6 = 8 pixels of white remain in
    // the middle.
    mark->setFixedSize(20, 20);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* heading = new QLabel(title, button);
    heading->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; color: #20282C; background: transparent;"));
    texts->addWidget(heading);
    auto* sub = new QLabel(hint, button);
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("font-size: 12px; color: #747B87; background: transparent;"));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    // The labels cover most of the card and would take the mouse events themselves. Letting them
    // through makes the whole card clickable. This has to come after the last label is created,
    // because findChildren sees only what exists by then.
    for (auto* child : button->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button is Fixed vertically by default. Preferred lets the surrounding layout give the
    // card a height other than its size hint, and the flag says that this height follows from the
    // width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    button->setSizePolicy(policy);
    return button;
}

QPushButton* printButtonFor(const AppLocalizations& l10n, QWidget* parent)
{
    auto* button = new QPushButton(makeIcon(MaterialIcon::print, Qt::white, 18), l10n.print(), parent);
    button->setObjectName(QStringLiteral("production-preview-print"));
    button->setProperty(variant::property, variant::filled);
    button->setMinimumHeight(48);
    return button;
}

} // namespace

// Keeps l10n by reference, so that object must outlive the widget. The builder runs before the
// constructor returns, so whatever it reads has to be ready by then, and an empty std::function
// would throw here.
ProductionPrintPreview::ProductionPrintPreview(const AppLocalizations& l10n, SnapshotBuilder builder,
                                               const QList<Product>& products, bool desktop, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_builder(std::move(builder)), m_desktop(desktop)
{
    setObjectName(QStringLiteral("production-preview"));
    // Item rows know products by id, so the names are looked up in this map. If an id occurs
    // twice, the later product's name replaces the earlier one.
    for (const auto& product : products)
        m_names.insert(product.id, product.name);

    m_choices = new QWidget(this);
    auto* choiceColumn = new QVBoxLayout(m_choices);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(8);
    m_full = previewChoice(l10n.productionPreviewFull(), l10n.productionPreviewFullHint(),
                           QStringLiteral("production-preview-full"), m_choices);
    m_pending = previewChoice(l10n.productionPreviewPending(), l10n.productionPreviewPendingHint(),
                              QStringLiteral("production-preview-pending"), m_choices);
    choiceColumn->addWidget(m_full);
    choiceColumn->addWidget(m_pending);
    // On the desktop the column can be as tall as the items panel beside it; the stretch takes the
    // spare height, so the cards stay at the top.
    if (desktop)
        choiceColumn->addStretch(1);
    // A click on the card that is already chosen also runs select, which takes a new snapshot and
    // clears the notice.
    connect(m_full, &QPushButton::clicked, this, [this] { select(false); });
    connect(m_pending, &QPushButton::clicked, this, [this] { select(true); });

    m_itemsPanel = new QWidget(this);
    m_itemsPanel->setObjectName(QStringLiteral("production-preview-items"));
    auto* panelColumn = new QVBoxLayout(m_itemsPanel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(8);
    auto* heading = new QLabel(l10n.productionPreviewItems(), m_itemsPanel);
    heading->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 700; color: #474F5A;"));
    panelColumn->addWidget(heading);
    // Page 0 is the empty message and page 1 the list, with or without its scroll area. fillItems
    // switches by these indexes, so the order of the addWidget calls below matters.
    m_itemsStack = new QStackedWidget(m_itemsPanel);
    m_empty = new QLabel(m_itemsStack);
    m_empty->setObjectName(QStringLiteral("production-preview-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMinimumHeight(72);
    m_empty->setStyleSheet(QStringLiteral("#production-preview-empty { color: #747B87; font-size: 13px; background: #F6F7F8;"
                                          " border: 1px solid #E3E6E8; border-radius: 12px; padding: 16px; }"));
    m_itemsStack->addWidget(m_empty);
    m_list = new QWidget(m_itemsStack);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    if (desktop) {
        // The desktop panel scrolls its own list; the compact dialog scrolls everything above the button.
        auto* scroll = new QScrollArea(m_itemsStack);
        scroll->setObjectName(QStringLiteral("production-preview-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(m_list);
        m_itemsStack->addWidget(scroll);
    } else {
        m_itemsStack->addWidget(m_list);
    }
    panelColumn->addWidget(m_itemsStack, 1);

    m_notice = new QLabel(l10n.productionPreviewUpdated(), this);
    m_notice->setObjectName(QStringLiteral("production-preview-changed"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(theme::primary.name()));
    m_notice->setVisible(false);
    m_print = printButtonFor(l10n, this);
    connect(m_print, &QPushButton::clicked, this, [this] { confirm(); });

    // The first snapshot covers pending items only, which must agree with the initial value of
    // m_pendingOnly, since the cards and the empty message are drawn from that field. The
    // signature is read before the snapshot is moved away.
    auto first = m_builder(true);
    m_signature = first.signature();
    showSnapshot(std::move(first));
}

// Switches between pending items and a full reprint. The user asked for this new content, so its
// signature becomes the reference for confirm and the changed notice is dropped. Both fields are
// set before showSnapshot, which reads them.
void ProductionPrintPreview::select(bool pendingOnly)
{
    m_pendingOnly = pendingOnly;
    auto fresh = m_builder(pendingOnly);
    m_signature = fresh.signature();
    m_changed = false;
    showSnapshot(std::move(fresh));
}

// Asks the builder again instead of relying on the snapshot on screen. Say A is shown and the
// first press finds B: B is displayed with the notice and nothing is emitted. If the second press
// finds B again, the signatures match and B's items are emitted. The notice stays until select
// clears it.
void ProductionPrintPreview::confirm()
{
    auto fresh = m_builder(m_pendingOnly);
    const QString signature = fresh.signature();
    if (signature != m_signature) {
        // The new signature has to be stored, or each later press would find the same difference
        // and never get as far as emitting. m_changed is set before showSnapshot so that the
        // notice appears in the same update.
        m_signature = signature;
        m_changed = true;
        showSnapshot(std::move(fresh));
        return;
    }
    // The print button is disabled for an empty snapshot, but confirm is public and can be called
    // directly, so emptiness is checked here as well. In that case nothing is emitted.
    if (fresh.isEmpty()) {
        showSnapshot(std::move(fresh));
        return;
    }
    Q_EMIT confirmed(ProductionPrintChoice{m_pendingOnly, fresh.items});
}

// The one place where the snapshot on screen is replaced. It reads m_pendingOnly and m_changed, so
// callers set those first. Taking the snapshot by value lets them move theirs in without a copy.
void ProductionPrintPreview::showSnapshot(ProductionPrintPreviewSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    restyleChoices();
    fillItems();
    // The desktop footer keeps the notice's place, so the buttons stay on the right.
    m_notice->setText(m_changed ? m_l10n.productionPreviewUpdated() : QString());
    m_notice->setVisible(m_desktop || m_changed);
    m_print->setEnabled(!m_snapshot.isEmpty());
}

// Derives both cards' looks from m_pendingOnly rather than from their checked state, so the field
// stays the single source of truth.
void ProductionPrintPreview::restyleChoices()
{
    for (auto* button : {m_full, m_pending}) {
        // With m_pendingOnly true, the pending card gives true == true and is selected, while the
        // full card gives false == true and is not. With it false, the full card gives false ==
        // false and is selected instead.
        const bool selected = (button == m_pending) == m_pendingOnly;
        // A checkable button toggles itself before clicked is emitted, so a click on the chosen
        // card would uncheck it. Setting the state here puts it back.
        button->setChecked(selected);
        button->setStyleSheet(
            selected ? QStringLiteral("QPushButton { text-align: left; padding: 0; background: #FFF4EE; border: 2px solid %1; border-radius: 12px; }")
                           .arg(theme::primary.name())
                     : QStringLiteral("QPushButton { text-align: left; padding: 0; background: white; border: 1px solid #DDE2E4; border-radius: 12px; }"));
        // A radio mark: a ring, filled round its centre when chosen.
        if (auto* mark = button->findChild<QLabel*>(QStringLiteral("production-preview-mark")))
            mark->setStyleSheet(selected ? QStringLiteral("background: white; border: 6px solid %1; border-radius: 10px;").arg(theme::primary.name())
                                         : QStringLiteral("background: white; border: 2px solid #9AA0A6; border-radius: 10px;"));
        button->setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    }
}

// Throws away the old rows and builds new ones from m_snapshot; nothing is reused between
// snapshots. The clearing comes before the empty check, so an empty snapshot leaves no old rows on
// the hidden page.
void ProductionPrintPreview::fillItems()
{
    while (auto* item = m_listLayout->takeAt(0)) {
        if (auto* widget = item->widget()) {
            // deleteLater acts only once control is back in the event loop. Hiding the row now
            // keeps it from showing beside the new ones in the meantime.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt passes the layout item to the caller, and a widget item does not own its widget,
        // so the two are deleted separately. The stretch at the end has no widget and needs only
        // this delete.
        delete item;
    }
    if (m_snapshot.isEmpty()) {
        m_empty->setText(m_pendingOnly ? m_l10n.productionPreviewEmptyPending() : m_l10n.productionPreviewEmptyFull());
        m_itemsStack->setCurrentIndex(0);
        return;
    }
    // A single ticket needs no heading; sector names appear from two tickets on, to tell the
    // groups apart.
    const bool headings = m_snapshot.tickets.size() > 1;
    for (const auto& ticket : m_snapshot.tickets) {
        if (headings) {
            auto* sector = new QLabel(m_desktop ? ticket.sectorName.toUpper() : ticket.sectorName, m_list);
            sector->setObjectName(QStringLiteral("production-preview-sector"));
            // By default QLabel guesses whether a text is rich text. Plain text shows a name that
            // contains characters such as < exactly as it was entered; the product name and detail
            // lines below are set the same way.
            sector->setTextFormat(Qt::PlainText);
            sector->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 700; padding-top: 4px;")
                                      .arg(theme::primary.name()));
            m_listLayout->addWidget(sector);
        }
        for (const auto& item : ticket.items) {
            auto* entry = new QFrame(m_list);
            entry->setObjectName(QStringLiteral("production-preview-entry"));
            entry->setStyleSheet(QStringLiteral("#production-preview-entry { background: white; border: 1px solid #E3E6E8;"
                                                " border-radius: 10px; }"));
            auto* row = new QHBoxLayout(entry);
            row->setContentsMargins(10, 8, 10, 8);
            row->setSpacing(10);
            auto* badge = new QLabel(item.displayQuantityLabel(m_l10n), entry);
            badge->setObjectName(QStringLiteral("production-preview-quantity"));
            badge->setAlignment(Qt::AlignCenter);
            badge->setMinimumWidth(40);
            badge->setStyleSheet(QStringLiteral("background: #FFEFE7; color: %1; border-radius: 8px; padding: 4px 6px;"
                                                " font-weight: 700; font-size: 12px;")
                                     .arg(theme::primary.name()));
            row->addWidget(badge, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout();
            texts->setSpacing(2);
            // A product missing from m_names is shown by its id, so the row never ends up without
            // a name for that reason.
            auto* name = new QLabel(m_names.value(item.productId, item.productId), entry);
            name->setObjectName(QStringLiteral("production-preview-name"));
            name->setTextFormat(Qt::PlainText);
            name->setWordWrap(true);
            name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; color: #20282C;"));
            texts->addWidget(name);
            // Each returned line gets its own wrapped label under the name. With no lines, the row
            // holds just the quantity and the name.
            for (const auto& line : productionPreviewDetailLines(m_l10n, item, m_names, m_pendingOnly)) {
                auto* detail = new QLabel(line, entry);
                detail->setObjectName(QStringLiteral("production-preview-detail"));
                detail->setTextFormat(Qt::PlainText);
                detail->setWordWrap(true);
                detail->setStyleSheet(QStringLiteral("color: #747B87; font-size: 12px;"));
                texts->addWidget(detail);
            }
            row->addLayout(texts, 1);
            m_listLayout->addWidget(entry);
        }
    }
    // Keeps a short list packed at the top. The loop at the start of the next fill removes this
    // stretch again, so stretches do not pile up.
    m_listLayout->addStretch(1);
    m_itemsStack->setCurrentIndex(1);
}

ProductionPreviewBody::ProductionPreviewBody(ProductionPrintPreview* preview, QWidget* parent)
    : QWidget(parent), m_preview(preview), m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    setObjectName(QStringLiteral("production-preview-body"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    // The preview itself is never shown, but it owns the state and the slots behind the cards and
    // the button, so it must live as long as they do. As a hidden child it is deleted together
    // with this body, while addWidget moves its two visible parts over.
    preview->setParent(this);
    preview->hide(); // its parts are laid out here
    m_layout->addWidget(preview->choices());
    m_layout->addWidget(preview->itemsPanel(), 1);
    // Sets the direction and the column width once before the first resize event arrives.
    place();
}

void ProductionPreviewBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// Puts the cards beside the items from kSideBySideFrom on and above them below that. At 852 pixels
// the column is fixed to 270 by equal minimum and maximum widths; at 699 both limits are lifted
// and the cards take the full width.
void ProductionPreviewBody::place()
{
    const bool side = width() >= ProductionPrintPreview::kSideBySideFrom;
    // Resizing calls this for each new width, but the layout is touched only when the threshold is
    // crossed. m_placed lets the first call through: m_side starts as false, so a narrow first
    // width would otherwise look like no change.
    if (m_placed && side == m_side)
        return;
    m_placed = true;
    m_side = side;
    m_layout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_preview->choices()->setMinimumWidth(side ? ProductionPrintPreview::kChoicesWidth : 0);
    m_preview->choices()->setMaximumWidth(side ? ProductionPrintPreview::kChoicesWidth : QWIDGETSIZE_MAX);
}

// Sets up the dialog, then suspends once until it finishes. builder and products are taken by
// value and so belong to the coroutine, but l10n is a reference that has to stay alive until the
// dialog is gone.
QCoro::Task<std::optional<ProductionPrintChoice>> ProductionPrintPreview::open(QWidget* parent, const AppLocalizations& l10n,
                                                                              SnapshotBuilder builder, QList<Product> products,
                                                                              bool desktop)
{
    QWidget* window = parent ? parent->window() : nullptr;
    // The sizes below are derived from the parent's window. Without a parent, 1280 x 800 is
    // assumed, which gives a desktop frame of 900 x 680.
    const QSize area = window ? window->size() : QSize(1280, 800);
    // Created without a parent; each branch below gives it one when it takes the preview's parts.
    auto* preview = new ProductionPrintPreview(l10n, std::move(builder), products, desktop);
    QPointer<QDialog> dialog;
    if (desktop) {
        auto* body = new ProductionPreviewBody(preview);
        auto* footer = new QWidget();
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // Moving the notice and the button to the footer does not disturb the preview: it keeps
        // its pointers to them, and the button's connection to confirm does not depend on the
        // parent.
        preview->notice()->setParent(footer);
        row->addWidget(preview->notice(), 1);
        auto* cancel = new QPushButton(l10n.cancel(), footer);
        cancel->setObjectName(QStringLiteral("production-preview-cancel"));
        cancel->setProperty(variant::property, variant::text);
        row->addWidget(cancel);
        preview->printButton()->setParent(footer);
        preview->printButton()->setMinimumWidth(160);
        row->addWidget(preview->printButton());
        DesktopCustomerDialog::Options options;
        options.title = l10n.productionPreviewTitle();
        options.subtitle = l10n.productionPreviewDesktopSubtitle();
        options.icon = MaterialIcon::print;
        options.body = body;
        options.footer = footer;
        // Leaves 48 pixels of the window free in each direction unless the cap is reached first. A
        // window 900 wide gives min(852, 900) = 852, and one 1280 wide gives 900.
        options.width = std::min(area.width() - 48, 900);
        options.height = std::min(area.height() - 48, 680);
        auto* frame = new DesktopCustomerDialog(l10n, std::move(options), parent);
        QObject::connect(cancel, &QPushButton::clicked, frame, &QDialog::reject);
        dialog = frame;
    } else {
        auto* frame = new RoundedDialog(RoundedDialog::Frame{}, parent);
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(20, 18, 20, 20);
        column->setSpacing(12);
        auto* header = new QHBoxLayout();
        auto* tile = new QFrame(frame);
        tile->setFixedSize(40, 40);
        tile->setStyleSheet(QStringLiteral("background: #FFEFE7; border-radius: 10px;"));
        auto* tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new IconLabel(MaterialIcon::print, 22, theme::primary, tile), 0, Qt::AlignCenter);
        header->addWidget(tile);
        auto* title = new QLabel(l10n.productionPreviewTitle(), frame);
        title->setProperty(textRole::property, textRole::title);
        header->addWidget(title, 1);
        auto* close = new QToolButton(frame);
        close->setObjectName(QStringLiteral("production-preview-close"));
        close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 20));
        close->setToolTip(l10n.cancel());
        close->setAutoRaise(true);
        header->addWidget(close);
        column->addLayout(header);
        auto* scroll = new QScrollArea(frame);
        scroll->setObjectName(QStringLiteral("production-preview-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* scrolled = new QWidget(scroll);
        auto* scrolledColumn = new QVBoxLayout(scrolled);
        scrolledColumn->setContentsMargins(0, 0, 0, 0);
        scrolledColumn->setSpacing(14);
        // The same arrangement as in ProductionPreviewBody, with a hidden preview and its parts
        // laid out here, except that the cards are above the items at any width.
        preview->setParent(scrolled);
        preview->hide();
        scrolledColumn->addWidget(preview->choices());
        scrolledColumn->addWidget(preview->itemsPanel(), 1);
        scroll->setWidget(scrolled);
        column->addWidget(scroll, 1);
        // The notice and the print button sit outside the scroll area, so they stay in view
        // however long the list is.
        preview->notice()->setParent(frame);
        column->addWidget(preview->notice());
        preview->printButton()->setParent(frame);
        column->addWidget(preview->printButton());
        QObject::connect(close, &QToolButton::clicked, frame, &QDialog::reject);
        // A 360 x 640 window gives a width of min(480, 328) = 328 and, below, a height limit of
        // int(537.6) = 537.
        const int width = std::min(480, area.width() - 32);
        frame->setFixedWidth(width);
        const int tallest = int(area.height() * 0.84);
        frame->setMaximumHeight(tallest);
        // The scroll area's own hint is capped; the dialog grows with the whole list up to its 84 %.
        const int wanted = frame->sizeHint().height() - scroll->sizeHint().height() + scrolled->sizeHint().height();
        // At least 420 pixels are used even for a short list, but the window limit is applied last
        // and wins. With a window 800 high the limit is 672: a wanted height of 300 becomes 420,
        // and 900 becomes 672. In a window 400 high the limit of 336 beats the 420.
        frame->resize(width, std::min(tallest, std::max(wanted, 420)));
        dialog = frame;
    }
    dialog->setObjectName(QStringLiteral("production-preview-dialog"));
    // The dialog deletes itself on closing, so nothing may be read from it after the wait. The
    // answer is kept in chosen, which the slot and this coroutine share.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto chosen = std::make_shared<std::optional<ProductionPrintChoice>>();
    // The choice is stored before accept, because accept is what finishes the dialog and lets the
    // coroutine go on. With the dialog as context object, the connection ends together with it.
    QObject::connect(preview, &ProductionPrintPreview::confirmed, dialog.data(), [chosen, d = dialog.data()](ProductionPrintChoice c) {
        *chosen = std::move(c);
        d->accept();
    });
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // Cancel, the close button and any other way out than accept count as no choice.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace mesavo::ui
