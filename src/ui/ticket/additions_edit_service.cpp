/*
 * Lets a user change how many of each addition a product's order line carries. The open() call
 * builds a model from the product, the line, the catalog and the stock settings, wraps it in an
 * editor and waits on a bottom sheet. Plus and minus presses change only the editor's own model,
 * and rebuild() then redraws the cards and both totals from it. Applying copies the model's result
 * out before the sheet finishes, while any other way out gives no line.
 */
#include "ticket/additions_edit_service.h"

#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "ticket/editor_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "ticket/editor_title_block.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

namespace {

// The switch has no default, so a compiler can warn when a new tone is added without a colour. A
// value outside the four cases falls through to the plain text colour. For example, orange gives
// #EF6C00, which rebuild() writes into the stock label's style sheet.
QColor stockToneColor(AdditionsEditModel::StockTone tone)
{
    switch (tone) {
    case AdditionsEditModel::StockTone::green:
        return QColor(0x38, 0x8E, 0x3C);
    case AdditionsEditModel::StockTone::orange:
        return QColor(0xEF, 0x6C, 0x00);
    case AdditionsEditModel::StockTone::red:
        return QColor(0xD3, 0x2F, 0x2F);
    case AdditionsEditModel::StockTone::purple:
        return QColor(0x7B, 0x1F, 0xA2);
    }
    return theme::onSurface;
}

// The enabled flag picks the icon colour as well as the button state, and both are fixed at
// creation. A button therefore does not follow later model changes by itself; rebuild() replaces
// it with one built from the new limits.
QToolButton* miniButton(MaterialIcon icon, bool enabled, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setFixedSize(34, 34);
    button->setIcon(makeIcon(icon, enabled ? theme::onSurface : theme::outline, 18));
    button->setIconSize(QSize(18, 18));
    button->setEnabled(enabled);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: #F1F3F4; border: none; border-radius: 8px; }"));
    return button;
}

} // namespace

// Builds the parts that stay for the life of the editor: header, scroll area and footer. The cards
// are left to rebuild(), which needs m_cards and both total labels, so it runs last. The currency
// format is taken from the state once, here, and is used for every price and total the editor
// shows.
AdditionsEditor::AdditionsEditor(const AppState& state, const AppLocalizations& l10n, const Product& product,
                                 AdditionsEditModel model, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_currency(AppCurrency::formatOf(state)), m_model(std::move(model)),
      m_headerTotal(new QLabel(this)), m_footerTotal(new QLabel(this))
{
    setObjectName(QStringLiteral("additions-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 6, 20, 10);
    header->setSpacing(10);
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("additions-editor-back"));
    back->setIcon(makeIcon(MaterialIcon::arrowBack, theme::onSurface, 22));
    back->setToolTip(l10n.close());
    back->setAutoRaise(true);
    header->addWidget(back);
    header->addWidget(new IconLabel(MaterialIcon::playlistAdd, 22, theme::primary, this));
    header->addLayout(editorTitleBlock(l10n.additionsTitle(), product.name, this), 1);
    m_headerTotal->setObjectName(QStringLiteral("additions-editor-unit-total"));
    m_headerTotal->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: #B94C2D;"));
    header->addWidget(m_headerTotal);
    column->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #DDE2E4;"));
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    // Makes the list take the viewport's width, so the cards stretch with the sheet instead of
    // keeping their own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    m_cards = new QVBoxLayout(list);
    m_cards->setContentsMargins(16, 12, 16, 12);
    m_cards->setSpacing(10);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("additions-editor-footer"));
    footer->setStyleSheet(QStringLiteral("#additions-editor-footer { background: #FAFAFA; border-top: 1px solid #DDE2E4; }"));
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(16, 12, 16, 14);
    footerColumn->setSpacing(10);
    auto* totalRow = new QHBoxLayout();
    // The quantity is written once, because rebuild() refreshes the amounts but not this label.
    // Code that lets the quantity change while the editor is open must update this text too.
    auto* totalLabel = new QLabel(l10n.uiTotalAdicionaisX(QString::number(m_model.quantity())), footer);
    totalLabel->setStyleSheet(QStringLiteral("font-weight: 600;"));
    totalRow->addWidget(totalLabel);
    totalRow->addStretch();
    m_footerTotal->setObjectName(QStringLiteral("additions-editor-total"));
    m_footerTotal->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    totalRow->addWidget(m_footerTotal);
    footerColumn->addLayout(totalRow);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    auto* cancel = new QPushButton(l10n.cancel(), footer);
    cancel->setObjectName(QStringLiteral("additions-editor-cancel"));
    cancel->setProperty(variant::property, variant::outlined);
    auto* apply = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 18), l10n.uiAplicar(), footer);
    apply->setObjectName(QStringLiteral("additions-editor-apply"));
    apply->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(apply, 2);
    footerColumn->addLayout(buttons);
    column->addWidget(footer);

    // Back and cancel share one signal, so whoever shows the editor has a single way out without
    // changes to handle.
    connect(back, &QToolButton::clicked, this, &AdditionsEditor::cancelled);
    connect(cancel, &QPushButton::clicked, this, &AdditionsEditor::cancelled);
    connect(apply, &QPushButton::clicked, this, &AdditionsEditor::applied);
    rebuild();
}

// Throws all cards away and draws them again from m_model, so counts, button states, subtotals and
// stock labels cannot drift apart. Nothing is read back from the widgets; a change has to reach
// the model first and the screen second.
void AdditionsEditor::rebuild()
{
    // Taking an item out of the layout passes its ownership to this loop, hence the delete below.
    // The trailing stretch comes out here too and has no widget, which is why the widget is
    // tested.
    while (auto* item = m_cards->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            // The new cards reuse the same object names while deleteLater() waits for the event
            // loop. Detaching the old card keeps a lookup by name under the editor from finding it
            // in the meantime.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // The open() call turns away a product without additions before it creates an editor, so this
    // text covers an editor constructed directly with an empty model. The loop below then adds no
    // cards and the totals are still written.
    if (m_model.isEmpty()) {
        auto* empty = new QLabel(m_l10n.uiNenhumAdicionalConfigurado());
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: #747B87; padding: 40px;"));
        m_cards->addWidget(empty);
    }
    for (const auto& addition : m_model.offered()) {
        // Copied because the press handlers outlive this loop and capture the id by value.
        const QString id = addition.id;
        const int count = m_model.count(id);
        auto* card = new QFrame();
        card->setObjectName(QStringLiteral("additions-editor-card-%1").arg(id));
        // The selector names this one card, so the border does not spread to the labels inside,
        // which are frames as well. An addition with a count above zero gets the primary colour: a
        // count of 0 draws the plain border, a count of 1 the highlighted one.
        card->setStyleSheet(QStringLiteral("#additions-editor-card-%1 { background: white; border: 1px solid %2;"
                                           " border-radius: 12px; }")
                                .arg(id, count > 0 ? theme::primary.name() : theme::border.name()));
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(14, 10, 14, 10);
        cardColumn->setSpacing(8);
        auto* first = new QHBoxLayout();
        auto* name = new QLabel(addition.name, card);
        name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; border: none;"));
        first->addWidget(name, 1);
        auto* price = new QLabel(m_currency.format(addition.price), card);
        price->setStyleSheet(QStringLiteral("color: #4A5257; border: none;"));
        first->addWidget(price);
        cardColumn->addLayout(first);

        auto* second = new QHBoxLayout();
        second->setSpacing(10);
        // The model decides both limits. The button only mirrors the answer it gave when this card
        // was drawn.
        auto* minus = miniButton(MaterialIcon::remove, m_model.canRemove(id), card);
        minus->setObjectName(QStringLiteral("additions-editor-minus-%1").arg(id));
        second->addWidget(minus);
        auto* countLabel = new QLabel(QString::number(count), card);
        countLabel->setObjectName(QStringLiteral("additions-editor-count-%1").arg(id));
        countLabel->setMinimumWidth(28);
        countLabel->setAlignment(Qt::AlignCenter);
        countLabel->setStyleSheet(QStringLiteral("font-family: 'Liberation Mono'; font-size: 20px; font-weight: 700; border: none;"));
        second->addWidget(countLabel);
        auto* plus = miniButton(MaterialIcon::add, m_model.canAdd(id), card);
        plus->setObjectName(QStringLiteral("additions-editor-plus-%1").arg(id));
        second->addWidget(plus);
        second->addStretch();
        // An addition that is not chosen shows no subtotal, and the row simply ends with the
        // stretch.
        if (count > 0) {
            auto* sub = new QLabel(m_l10n.subtotal() + QStringLiteral(": ") + m_currency.format(m_model.subtotal(id)), card);
            sub->setObjectName(QStringLiteral("additions-editor-sub-%1").arg(id));
            sub->setStyleSheet(QStringLiteral("color: #B94C2D; font-weight: 600; border: none;"));
            second->addWidget(sub);
        }
        cardColumn->addLayout(second);
        // The model may have no stock text for an addition, and the card then leaves the line out.
        if (const auto stock = m_model.stockLabel(id, m_l10n)) {
            auto* label = new QLabel(stock->text, card);
            label->setObjectName(QStringLiteral("additions-editor-stock-%1").arg(id));
            label->setProperty("tone", int(stock->tone));
            label->setStyleSheet(
                QStringLiteral("font-size: 12px; font-weight: 600; border: none; color: %1;").arg(stockToneColor(stock->tone).name()));
            cardColumn->addWidget(label);
        }
        // Queued: the card goes with the rebuild its own press causes.
        connect(minus, &QToolButton::clicked, this, [this, id] {
            // The model changes at once and only the redraw waits, so two quick presses are both
            // counted before the cards are replaced. The editor is the context of the queued call,
            // which is dropped if the editor is destroyed first.
            m_model.remove(id);
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        connect(plus, &QToolButton::clicked, this, [this, id] {
            m_model.add(id);
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        m_cards->addWidget(card);
    }
    // Keeps a short list at the top of the scroll area. The clearing loop removes it on the next
    // rebuild, so stretches do not pile up.
    m_cards->addStretch();
    // The header shows the additions of one unit and the footer those of the whole line, matching
    // the quantity in the footer's label. Both are asked from the model on each rebuild, never
    // summed from the cards.
    m_headerTotal->setText(m_currency.format(m_model.perUnitTotal()));
    m_footerTotal->setText(m_currency.format(m_model.lineTotal()));
}

// Runs one edit from start to finish and hands back a line; storing that line is left to the
// caller.
QCoro::Task<std::optional<GenericOrderItem>> AdditionsEditService::open(QWidget* parent, const AppState& state,
                                                                        const AppLocalizations& l10n, Product product,
                                                                        GenericOrderItem line)
{
    AdditionsEditModel model(product, line, state.products(), StockSettings::of(state));
    if (model.isEmpty()) {
        showSnackbar(parent, SnackbarRequest(l10n.uiEsteProdutoNaoPossuiAdicionaisConfigurados()));
        co_return std::nullopt;
    }
    auto* editor = new AdditionsEditor(state, l10n, product, std::move(model));
    QPointer<BottomSheet> sheet = editorSheet(editor, parent, QStringLiteral("additions-editor-sheet"), true);
    sheet->setExtent(BottomSheet::Extent{0.9, 0.55, 0.97});
    // Shared between this coroutine and the handler below, so the result can be read after the
    // sheet has ended without touching the editor again.
    auto answer = std::make_shared<std::optional<GenericOrderItem>>();
    QObject::connect(editor, &AdditionsEditor::applied, sheet.data(), [s = sheet.data(), editor, answer] {
        *answer = editor->model().applied();
        s->accept();
    });
    QObject::connect(editor, &AdditionsEditor::cancelled, sheet.data(), &QDialog::reject);
    auto running = runEditorSheet(sheet);
    const bool accepted = co_await std::move(running);
    // Cancelling and dismissing both end here, and edits made in the model are dropped with it.
    if (!accepted)
        co_return std::nullopt;
    // Only the applied handler fills the answer, so a sheet accepted in any other way would still
    // return none.
    co_return *answer;
}

} // namespace mesavo::ui
