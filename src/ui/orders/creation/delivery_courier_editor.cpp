/*
 * Lets the user assign a courier to a delivery by list, free name or quick add, with a name and a
 * cost field beside the choice. Picking a courier fills both fields, stores the selected id and
 * reports the change through onChanged. The choice list is always derived: rebuildChoices()
 * recreates it from the couriers, the selected id and the typed name, so these must be updated
 * before it runs. Quick add waits for a callback and must allow for the editor being destroyed
 * meanwhile.
 */
#include "orders/creation/delivery_courier_editor.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "l10n/app_localizations.h"
#include "orders/creation/courier_choices.h"
#include "orders/creation/order_form_parts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace mesavo::ui {

using namespace orders;

// The cost field reads its money form from m_args, because args has already been moved from.
DeliveryCourierEditor::DeliveryCourierEditor(const AppLocalizations& l10n, Args args, QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_args(std::move(args)), m_choice(new QComboBox(this)), m_name(new QLineEdit(this)),
      m_cost(new MoneyLineEdit(m_args.localeName, m_args.prefix, this))
{
    setObjectName(QStringLiteral("delivery-courier-editor"));
    setStyleSheet(QStringLiteral("#delivery-courier-editor { background: #FAFAFA; border: 1px solid %1; border-radius: 12px; }")
                      .arg(theme::border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);

    auto* heading = new QHBoxLayout();
    heading->setSpacing(8);
    heading->addWidget(new IconLabel(MaterialIcon::deliveryDining, 20, QColor(kAccent), this));
    auto* title = plainLabel(l10n.deliveryCourierAssignment(), this);
    title->setProperty(textRole::property, textRole::subtitle);
    heading->addWidget(title, 1);
    column->addLayout(heading);

    auto* choiceRow = new QHBoxLayout();
    choiceRow->setSpacing(8);
    auto* choiceBox = new QWidget(this);
    auto* choiceColumn = new QVBoxLayout(choiceBox);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(4);
    auto* choiceCaption = plainLabel(l10n.deliveryCourierName(), choiceBox);
    choiceCaption->setProperty(textRole::property, textRole::caption);
    choiceColumn->addWidget(choiceCaption);
    m_choice->setObjectName(QStringLiteral("delivery-courier-choice"));
    m_choice->setMinimumHeight(42);
    // The width follows a minimum of 8 characters rather than the longest entry, so a long courier
    // name does not widen the form.
    m_choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_choice->setMinimumContentsLength(8);
    choiceColumn->addWidget(m_choice);
    choiceRow->addWidget(choiceBox, 1);
    if (m_args.onQuickAdd) {
        m_quickAdd = new QToolButton(this);
        m_quickAdd->setObjectName(QStringLiteral("delivery-courier-quick-add"));
        m_quickAdd->setProperty(variant::property, variant::icon);
        m_quickAdd->setIcon(makeIcon(MaterialIcon::personAdd, QColor(kAccent), 22));
        m_quickAdd->setIconSize(QSize(22, 22));
        m_quickAdd->setToolTip(l10n.deliveryCourierQuickAdd());
        m_quickAdd->setCursor(Qt::PointingHandCursor);
        // The returned task is dropped; a QCoro task starts at once and carries on without its
        // owner.
        connect(m_quickAdd, &QToolButton::clicked, this, [this] { quickAdd(); });
        choiceRow->addWidget(m_quickAdd, 0, Qt::AlignBottom);
    }
    column->addLayout(choiceRow);

    m_name->setObjectName(QStringLiteral("delivery-courier-name"));
    m_name->setText(m_args.nameText);
    column->addWidget(labelledField(l10n.deliveryCourierFreeNameOptional(), m_name, MaterialIcon::badge, this));
    m_cost->setObjectName(QStringLiteral("delivery-courier-cost"));
    m_cost->setText(m_args.costText);
    column->addWidget(labelledField(l10n.deliveryCourierOrderCost(), m_cost, MaterialIcon::payments, this));

    // Comes after the name is set, since the selected entry depends on the name text.
    rebuildChoices();
    // activated fires only for a choice made by the user, so the index set in rebuildChoices()
    // does not refill the fields.
    connect(m_choice, &QComboBox::activated, this, [this](int index) { choose(m_choice->itemData(index).toString()); });
    // A name typed with no registered courier chosen is the free-text entry.
    connect(m_name, &QLineEdit::textEdited, this, [this] {
        if (!m_args.selectedCourierId)
            rebuildChoices();
    });
}

// Replaces the couriers and the selection but leaves the name and cost texts as they are, and does
// not call onChanged.
void DeliveryCourierEditor::setCouriers(QList<DeliveryCourier> couriers, std::optional<QString> selectedCourierId)
{
    m_args.couriers = std::move(couriers);
    m_args.selectedCourierId = std::move(selectedCourierId);
    rebuildChoices();
}

QString DeliveryCourierEditor::nameText() const
{
    return m_name->text();
}

QString DeliveryCourierEditor::costText() const
{
    return m_cost->text();
}

void DeliveryCourierEditor::rebuildChoices()
{
    // Clearing and refilling moves the current index through -1 and 0; the blocker keeps those
    // passing values from being signalled.
    const QSignalBlocker quiet(m_choice);
    m_choice->clear();
    m_choice->addItem(m_l10n.deliveryCourierWithoutCourier(), courier_choice::none);
    const QFontMetrics metrics(m_choice->font());
    for (const auto& c : activeCouriersByName(m_args.couriers)) {
        // The visible text is cut at 320 pixels, the tooltip has the full name, and the id is the
        // data that findData() and choose() work with.
        m_choice->addItem(metrics.elidedText(c.name, Qt::ElideRight, 320), c.id);
        m_choice->setItemData(m_choice->count() - 1, c.name, Qt::ToolTipRole);
    }
    m_choice->addItem(m_l10n.deliveryCourierFreeText(), courier_choice::freeText);
    const QString value = courierChoiceValue(m_args.couriers, m_args.selectedCourierId, m_name->text());
    // A value without an entry makes findData() return -1, and max turns that into 0, the entry
    // for no courier.
    m_choice->setCurrentIndex(std::max(0, m_choice->findData(value)));
}

void DeliveryCourierEditor::choose(const QString& value)
{
    const auto fill = chooseCourier(m_args.couriers, value, m_args.localeName, m_args.prefix);
    m_name->setText(fill.name);
    m_cost->setText(fill.cost);
    m_args.selectedCourierId = fill.courier ? std::optional<QString>(fill.courier->id) : std::nullopt;
    // Runs last, so a callback that reads nameText() or costText() gets the new values. It
    // receives an empty courier when the choice names none.
    if (m_args.onChanged)
        m_args.onChanged(fill.courier);
}

QCoro::Task<> DeliveryCourierEditor::quickAdd()
{
    QPointer<DeliveryCourierEditor> self(this);
    // The money form as it was before the wait.
    const QString localeName = m_args.localeName;
    const QString prefix = m_args.prefix;
    // The coroutine keeps its own copy of the callback, so the callable stays alive if the editor
    // is destroyed during the wait.
    auto run = m_args.onQuickAdd;
    const auto added = co_await run();
    // self must be tested before any member is touched. An empty result leaves the fields and the
    // selection unchanged.
    if (!self || !added)
        co_return;
    const auto fill = fillFromCourier(*added, localeName, prefix);
    m_name->setText(fill.name);
    m_cost->setText(fill.cost);
    m_args.selectedCourierId = added->id;
    // An equal entry stays as it is. Otherwise an entry with the same id is removed first, so a
    // courier returned with a changed cost replaces the old one instead of appearing twice.
    if (!m_args.couriers.contains(*added)) {
        m_args.couriers.removeIf([&](const DeliveryCourier& c) { return c.id == added->id; });
        m_args.couriers.append(*added);
    }
    rebuildChoices();
    if (m_args.onChanged)
        m_args.onChanged(added);
}

} // namespace mesavo::ui
