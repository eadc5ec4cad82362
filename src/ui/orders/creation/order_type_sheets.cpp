/*
 * Asks for an order's table label or its type in a bottom sheet and returns the answer as a
 * coroutine result. Both open methods take the same path: build the content, connect the controls,
 * show the sheet, then wait at co_await until it finishes. A control writes into the shared answer
 * and accepts the sheet; the close button, and Cancel in the label sheet, reject it, which gives
 * an empty result. OrderTypeOptionTile is the button the type picker lists, one for each type it
 * offers.
 */
#include "orders/creation/order_type_sheets.h"

#include "kit/animations.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "orders/creation/order_form_parts.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace mesavo::ui {

using namespace orders;

// Colours and trailing icon are picked once, from selected. A click toggles the button's checked
// state but changes neither the look nor m_selected, so showing another selection takes a new
// tile.
OrderTypeOptionTile::OrderTypeOptionTile(MaterialIcon icon, const QString& label, bool selected, QWidget* parent)
    : QPushButton(parent), m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    // The button has no text of its own and its size hint does not count the row laid inside it,
    // so the height is set by hand: the 40 px circle and the 8 px margins above and below need 56.
    setMinimumHeight(60);
    setCheckable(true);
    setChecked(selected);
    // The visible text sits in a child label, so without this the button itself would have no name
    // for a screen reader.
    setAccessibleName(label);
    const QColor accent = selected ? theme::primary : theme::onSurface;
    setStyleSheet(selected ? QStringLiteral("QPushButton { background: #FBEDE8; border: 2px solid %1; border-radius: 14px;"
                                              " min-height: 60px; padding: 0; }")
                                 .arg(theme::primary.name())
                           : QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 14px;"
                                            " min-height: 60px; padding: 0; }"
                                            "QPushButton:hover { background: #F7F7F7; }")
                                 .arg(theme::border.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 14, 8);
    row->setSpacing(12);
    auto* circle = new QFrame(this);
    circle->setFixedSize(40, 40);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px; border: none;")
                              .arg(selected ? QStringLiteral("#F6D5CA") : QStringLiteral("#F1F2F3")));
    auto* circleLayout = new QHBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(new IconLabel(icon, 22, accent, circle), 0, Qt::AlignCenter);
    row->addWidget(circle);
    auto* text = new ElidedLabel(label, this);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("order-type-option-label"));
    text->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; border: none; color: %1;").arg(accent.name()));
    row->addWidget(text, 1);
    m_trailing = new IconLabel(selected ? MaterialIcon::checkCircle : MaterialIcon::chevronRight, 22,
                               selected ? theme::primary : theme::mutedText, this);
    row->addWidget(m_trailing);
}

QCoro::Task<std::optional<QString>> TableLabelSheet::open(QWidget* parent, const AppLocalizations& l10n,
                                                          std::optional<QString> currentLabel)
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(16);
    QPointer<BottomSheet> sheet = new BottomSheet(content, parent);
    sheet->setObjectName(QStringLiteral("table-label-sheet"));
    // The sheet deletes itself once closed, and the field may go with it. Nothing after the
    // co_await may use either of them, nor does it need to: the text is in answer by then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    column->addWidget(sheetHeading(l10n, MaterialIcon::tableRestaurant, l10n.uiNumeroMesa(), sheet.data(),
                                   QStringLiteral("table-label-close"), content));
    auto* field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("table-label-field"));
    // With no current label the field starts empty, and OK starts disabled.
    field->setText(currentLabel.value_or(QString()));
    field->setPlaceholderText(l10n.uiEx12A());
    field->addAction(makeIcon(MaterialIcon::localOffer, theme::mutedText, 20), QLineEdit::LeadingPosition);
    column->addWidget(field);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* cancel = actionButton(l10n.cancel(), variant::outlined, QStringLiteral("table-label-cancel"), content);
    auto* ok = actionButton(QStringLiteral("OK"), variant::filled, QStringLiteral("table-label-ok"), content);
    ok->setIcon(makeIcon(MaterialIcon::checkCircle, Qt::white, 18));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(ok, 1);
    column->addLayout(buttons);

    // Shared between this coroutine and the submit lambda, so the text outlives the sheet's
    // widgets.
    auto answer = std::make_shared<QString>();
    const auto canSubmit = [field] { return !field->text().trimmed().isEmpty(); };
    const auto submit = [s = sheet.data(), field, answer, canSubmit] {
        // Enter in the field also ends up here and does not go through the OK button, so its
        // disabled state is no guard: a blank text has to be turned away again. " 12A " is
        // returned as "12A", and three spaces leave the sheet open.
        if (!canSubmit())
            return;
        *answer = field->text().trimmed();
        // Accepting finishes the sheet and may resume the coroutine, so the answer must be written
        // before this.
        s->accept();
    };
    // The text was set before textChanged was connected, so the first state of OK is worked out by
    // hand.
    ok->setEnabled(canSubmit());
    QObject::connect(field, &QLineEdit::textChanged, ok, [ok, canSubmit] { ok->setEnabled(canSubmit()); });
    QObject::connect(field, &QLineEdit::returnPressed, sheet.data(), submit);
    QObject::connect(ok, &QPushButton::clicked, sheet.data(), submit);
    QObject::connect(cancel, &QPushButton::clicked, sheet.data(), &QDialog::reject);
    sheet->open();
    field->setFocus();
    DialogFinished finished{sheet.data()};
    // l10n is a reference and is read only before this point; keep it so, as the caller may have
    // moved on by the time the coroutine resumes.
    const int result = co_await finished;
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

QCoro::Task<std::optional<GenericOrderType>> OrderTypePickerSheet::open(QWidget* parent, const AppLocalizations& l10n,
                                                                        GenericOrderType current)
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);
    QPointer<BottomSheet> sheet = new BottomSheet(content, parent);
    sheet->setObjectName(QStringLiteral("order-type-picker"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    column->addWidget(sheetHeading(l10n, MaterialIcon::swapHoriz, l10n.orderMenuChangeType(), sheet.data(),
                                   QStringLiteral("order-type-picker-close"), content));
    // The starting value is only a placeholder: it is returned only after an accept, and a tile
    // sets its own type before accepting.
    auto answer = std::make_shared<GenericOrderType>(current);
    const struct {
        GenericOrderType type;
        MaterialIcon icon;
        QString label;
    } options[] = {
        {GenericOrderType::mesa, MaterialIcon::tableRestaurant, l10n.table()},
        {GenericOrderType::balcao, MaterialIcon::storefront, l10n.counter()},
        {GenericOrderType::delivery, MaterialIcon::deliveryDining, l10n.delivery()},
    };
    for (const auto& option : options) {
        auto* tile = new OrderTypeOptionTile(option.icon, option.label, option.type == current, content);
        tile->setObjectName(QStringLiteral("order-type-option-") + toStorage(option.type));
        // A copy for the lambda to keep: option refers to an element of the local array, while the
        // click comes after the loop has ended.
        const auto type = option.type;
        QObject::connect(tile, &QPushButton::clicked, sheet.data(), [s = sheet.data(), answer, type] {
            *answer = type;
            s->accept();
        });
        column->addWidget(tile);
    }
    sheet->open();
    DialogFinished finished{sheet.data()};
    const int result = co_await finished;
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

} // namespace mesavo::ui
