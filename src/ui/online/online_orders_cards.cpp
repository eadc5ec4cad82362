/*
 * Builds the delivery and opening hours cards of the online order settings, both working on an
 * OnlineOrdersSettingsForm. Typing in a field writes its text straight into the form, so the save
 * buttons have nothing to collect and just call the save action. Which rows and fields exist is
 * settled while a constructor runs; a handler that changes this edits the form or the set of open
 * weekdays first and then calls the rebuild action. Row handlers hold indices into the form's
 * lists, which is why they check the bounds and why a removal must be followed by a rebuild. The
 * form and the translations have to outlive the cards' handlers.
 */
#include "online/online_orders_cards.h"

#include "kit/desktop_theme.h"
#include "online/online_order_cards.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "l10n/app_localizations.h"
#include "online/online_page_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

using Json = nlohmann::ordered_json;

// An absent key, a value that yields no text and a JSON value that is not an object all read as
// empty text. A caller that must tell a missing key from an empty one has to ask contains()
// itself, as the band fee does.
QString cardsText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? QString() : online::onlineTextOf(*found).value_or(QString());
}

QLabel* cardsNote(const QString& text, QWidget* parent, const QString& name = QString())
{
    auto* label = makeOnlinePlainLabel(text, name, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border: none;").arg(theme::mutedText.name()));
    return label;
}

QLabel* cardsHeading(const QString& text, QWidget* parent)
{
    auto* label = makeOnlinePlainLabel(text, QString(), parent);
    label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px; border: none;"));
    return label;
}

// Stacks caption, field and optional note in a new box. The field is reparented to that box, so
// callers may create it without a parent; the box's own layout stays open for more, such as the
// origin's counter.
QWidget* cardsField(const QString& label, QWidget* field, const QString& note, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = makeOnlinePlainLabel(label, QString(), box);
    caption->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: %1; border: none;").arg(theme::onSurface.name()));
    column->addWidget(caption);
    field->setParent(box);
    field->setMinimumHeight(38);
    column->addWidget(field);
    if (!note.isEmpty())
        column->addWidget(cardsNote(note, box));
    return box;
}

QPushButton* cardsButton(const QString& text, const char* kind, MaterialIcon icon, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty(variant::property, kind);
    button->setCursor(Qt::PointingHandCursor);
    // Compared by content, since two equal character arrays need not share an address. A filled
    // button gets a white icon, the other kinds one in the primary colour.
    const bool filled = qstrcmp(kind, variant::filled) == 0;
    button->setIcon(makeIcon(icon, filled ? QColor(Qt::white) : theme::primary, 18));
    return button;
}

QToolButton* cardsDelete(const QString& tip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setProperty(variant::property, variant::icon);
    button->setIcon(makeIcon(MaterialIcon::deleteOutline, theme::mutedText, 20));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The text is set before the caller connects anything, so filling the field does not write back
// into the form. It has no parent until cardsField adopts it.
MoneyLineEdit* cardsMoney(const QString& text, const QString& name)
{
    auto* field = new MoneyLineEdit(QStringLiteral("pt_BR"), QString());
    field->setObjectName(name);
    field->setText(text);
    return field;
}

} // namespace

// Reformats a time while the user types. The handler hangs on textEdited, which setText does not
// emit, so writing the formatted text back cannot call it again.
void bindOnlineTimeField(QLineEdit* field)
{
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const online::OnlineTimeInput shown = online::formatOnlineTimeInput(text);
        if (shown.text != text)
            field->setText(shown.text);
        // setText moves the cursor to the end, so the caret worked out by the formatter is put
        // back afterwards; otherwise an edit in the middle of the time would throw the user to its
        // end.
        field->setCursorPosition(int(shown.caret));
    });
}

// --- delivery ---

OnlineDeliveryCard::OnlineDeliveryCard(const AppLocalizations& l10n, online::OnlineOrdersSettingsForm& form, OnlineOrdersCardActions actions,
                                       bool busy, QWidget* parent)
    : QWidget(parent), m_form(form), m_actions(std::move(actions)), m_busy(busy)
{
    // Everything is drawn from the form as it stands now. The connections use this card as their
    // context, so they end with it, and each is made after its widget has its first value, so that
    // building the card triggers no handler.
    setObjectName(QStringLiteral("online-orders-delivery-card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new OnlineSectionCard(MaterialIcon::deliveryDining, l10n.uiEntrega(), l10n.onlineDeliverySubtitle(), this);
    outer->addWidget(card);
    QVBoxLayout* column = card->content();
    online::OnlineOrdersSettingsForm* f = &m_form;

    auto* minimum = cardsMoney(m_form.minimum, QStringLiteral("online-orders-minimum"));
    connect(minimum, &QLineEdit::textChanged, this, [f](const QString& text) { f->minimum = text; });
    column->addWidget(cardsField(l10n.onlineDeliveryMinimum(onlineCurrencySymbol()), minimum, l10n.onlineDeliveryMinimumNote(), card));

    auto* estimate = new QLineEdit(m_form.estimate);
    estimate->setObjectName(QStringLiteral("online-orders-estimate"));
    // The pattern also matches empty text, so the field can be cleared. The form receives the
    // digits as text, not as a number.
    estimate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), estimate));
    estimate->setInputMethodHints(Qt::ImhDigitsOnly);
    estimate->setPlaceholderText(QString());
    connect(estimate, &QLineEdit::textChanged, this, [f](const QString& text) { f->estimate = text; });
    auto* estimateRow = new QWidget();
    auto* estimateLayout = new QHBoxLayout(estimateRow);
    estimateLayout->setContentsMargins(0, 0, 0, 0);
    estimateLayout->addWidget(estimate, 1);
    auto* suffix = new QLabel(l10n.onlineMinutesSuffix(), estimateRow);
    suffix->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::mutedText.name()));
    estimateLayout->addWidget(suffix);
    column->addWidget(cardsField(l10n.onlineDeliveryEstimate(), estimateRow, l10n.onlineDeliveryEstimateNote(), card));

    column->addWidget(cardsHeading(l10n.onlineDeliveryChargeHeading(), card));
    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(10);
    auto* fixed = new OnlineChoiceTile(MaterialIcon::attachMoney, l10n.onlineDeliveryFixedFee(), l10n.onlineDeliveryFixedFeeNote(), card);
    fixed->setObjectName(QStringLiteral("online-orders-mode-fixed"));
    // Any mode other than "distance" shows as the fixed fee, an empty or unknown one included. The
    // same test picks the fields further down, so the selected tile and the visible fields agree.
    fixed->setSelected(m_form.pricingMode != QLatin1String("distance"));
    auto* radius = new OnlineChoiceTile(MaterialIcon::straighten, l10n.onlineDeliveryByRadius(), l10n.onlineDeliveryByRadiusNote(), card);
    radius->setObjectName(QStringLiteral("online-orders-mode-distance"));
    radius->setSelected(m_form.pricingMode == QLatin1String("distance"));
    tiles->addWidget(fixed, 1);
    tiles->addWidget(radius, 1);
    column->addLayout(tiles);
    // Controls listed here are switched off by setBusy. The text fields of this card are not
    // listed and stay editable while it is busy.
    m_busyControls << fixed << radius;
    // Does nothing while busy or when the clicked mode is already set, which spares a rebuild. The
    // mode is stored before the rebuild because it decides which fields are drawn; the fee and the
    // bands stay in the form, so switching back finds them again.
    const auto choose = [this, f](const QString& mode) {
        if (m_busy || f->pricingMode == mode)
            return;
        f->pricingMode = mode;
        if (m_actions.rebuild)
            m_actions.rebuild();
    };
    connect(fixed, &QPushButton::clicked, this, [choose] { choose(QStringLiteral("fixed")); });
    connect(radius, &QPushButton::clicked, this, [choose] { choose(QStringLiteral("distance")); });

    if (m_form.pricingMode != QLatin1String("distance")) {
        auto* fee = cardsMoney(m_form.fee, QStringLiteral("online-orders-fee"));
        connect(fee, &QLineEdit::textChanged, this, [f](const QString& text) { f->fee = text; });
        column->addWidget(cardsField(l10n.onlineDeliveryFee(onlineCurrencySymbol()), fee, l10n.onlineDeliveryFeeNote(), card));
    } else {
        auto* origin = new QLineEdit(m_form.origin);
        origin->setObjectName(QStringLiteral("online-orders-origin"));
        origin->setMaxLength(300);
        origin->setPlaceholderText(l10n.onlineDeliveryOriginPlaceholder());
        // The box is kept in a variable so that the counter can be added to its layout, below the
        // note.
        auto* originBox = cardsField(l10n.onlineDeliveryOrigin(), origin, l10n.onlineDeliveryOriginNote(), card);
        auto* counter = cardsNote(QStringLiteral("%1/300").arg(m_form.origin.size()), originBox, QStringLiteral("online-orders-origin-counter"));
        counter->setAlignment(Qt::AlignRight);
        originBox->layout()->addWidget(counter);
        connect(origin, &QLineEdit::textChanged, this, [f, counter](const QString& text) {
            f->origin = text;
            // The size counts UTF-16 units, as the field's own limit does: ten plain letters show
            // 10/300, while one emoji outside the basic plane already takes two.
            counter->setText(QStringLiteral("%1/300").arg(text.size()));
        });
        column->addWidget(originBox);

        auto* route = new QCheckBox(l10n.onlineDeliveryUseRoute(), card);
        route->setObjectName(QStringLiteral("online-orders-route"));
        // Set before toggled is connected; the other way round, a form with the route on would ask
        // for a rebuild in the middle of this constructor.
        route->setChecked(m_form.useRoute);
        column->addWidget(route);
        column->addWidget(cardsNote(m_form.useRoute ? l10n.onlineDeliveryRouteOn() : l10n.onlineDeliveryRouteOff(), card));
        if (!m_form.useRoute) {
            column->addWidget(cardsNote(l10n.onlineDeliveryRouteWarning(), card,
                                        QStringLiteral("online-orders-route-note")));
        }
        m_busyControls << route;
        connect(route, &QCheckBox::toggled, this, [this, f](bool on) {
            f->useRoute = on;
            if (m_actions.rebuild)
                m_actions.rebuild();
        });

        column->addWidget(cardsHeading(l10n.onlineDeliveryBands(), card));
        column->addWidget(cardsNote(l10n.onlineDeliveryBandsNote(), card));
        // Each row's handlers keep the index it had when drawn. With three bands, removing row 0
        // moves the others to 0 and 1 while their old widgets still hold 1 and 2, so the rows are
        // only right again after a rebuild.
        for (qsizetype i = 0; i < m_form.bands.size(); ++i) {
            auto* row = new QHBoxLayout();
            row->setSpacing(10);
            auto* km = new QLineEdit(cardsText(m_form.bands[i], "distanceKm"));
            km->setObjectName(QStringLiteral("online-orders-band-km-%1").arg(i));
            // Lets the user type digits and the decimal comma, so "2,5" can be entered and "2.5"
            // cannot. The text goes into the form as typed, without being parsed here.
            km->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), km));
            connect(km, &QLineEdit::textChanged, this, [f, i](const QString& text) {
                // The band is reached by index at the time of the edit; a reference taken while
                // drawing could dangle once the list grows or shrinks.
                if (i < f->bands.size())
                    f->bands[i]["distanceKm"] = text.toStdString();
            });
            // A band without a fee key starts at "0,00", while one whose fee is empty text keeps
            // that empty text. cardsText alone gives the same result for both, hence the contains
            // test.
            const QString feeText = m_form.bands[i].contains("fee") ? cardsText(m_form.bands[i], "fee") : QStringLiteral("0,00");
            auto* bandFee = cardsMoney(feeText, QStringLiteral("online-orders-band-fee-%1").arg(i));
            connect(bandFee, &QLineEdit::textChanged, this, [f, i](const QString& text) {
                if (i < f->bands.size())
                    f->bands[i]["fee"] = text.toStdString();
            });
            row->addWidget(cardsField(l10n.onlineBandUpToKm(), km, QString(), card), 1);
            row->addWidget(cardsField(l10n.onlineBandFee(onlineCurrencySymbol()), bandFee, QString(), card), 1);
            auto* remove = cardsDelete(l10n.onlineBandRemove(), QStringLiteral("online-orders-band-remove-%1").arg(i), card);
            m_busyControls << remove;
            connect(remove, &QToolButton::clicked, this, [this, f, i] {
                // The bounds check covers a click from a row whose band has already gone from the
                // list; the rebuild still follows and brings the rows back in line with the form.
                if (i < f->bands.size())
                    f->bands.removeAt(i);
                if (m_actions.rebuild)
                    m_actions.rebuild();
            });
            row->addWidget(remove, 0, Qt::AlignBottom);
            column->addLayout(row);
        }
        if (!m_form.bands.isEmpty()) {
            // Without bands there is no distance to speak of, so the line is left out altogether.
            auto* reach = cardsNote(m_form.reachText(l10n), card, QStringLiteral("online-orders-reach"));
            column->addWidget(reach);
            if (!m_form.bands.isEmpty()) {
                // The line follows the last row as it is typed.
                auto* lastKm = card->findChild<QLineEdit*>(QStringLiteral("online-orders-band-km-%1").arg(m_form.bands.size() - 1));
                // Connected after the handler that stores the distance in the band. Qt calls slots
                // in the order of connection, so reachText already reads the new value. The lookup
                // by name works because the row's box has been placed under the card: with three
                // bands it finds "online-orders-band-km-2".
                if (lastKm)
                    connect(lastKm, &QLineEdit::textChanged, this, [reach, f, texts = &l10n] { reach->setText(f->reachText(*texts)); });
            }
        }
        auto* add = cardsButton(l10n.onlineBandAdd(), variant::outlined, MaterialIcon::add,
                                QStringLiteral("online-orders-band-add"), card);
        m_busyControls << add;
        connect(add, &QPushButton::clicked, this, [this, f] {
            f->addBand();
            if (m_actions.rebuild)
                m_actions.rebuild();
        });
        column->addWidget(add, 0, Qt::AlignLeft);
    }
    auto* save = cardsButton(l10n.onlineDeliverySave(), variant::filled, MaterialIcon::save,
                             QStringLiteral("online-orders-save-delivery"), card);
    save->setMinimumHeight(42);
    m_busyControls << save;
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_actions.save)
            m_actions.save();
    });
    column->addWidget(save);
    // Comes last because setBusy only reaches controls that are already in the list.
    setBusy(busy);
}

// Keeps the flag as well as the controls' state, since the mode handler asks m_busy itself. A
// listed control that has been deleted reads as null and is skipped.
void OnlineDeliveryCard::setBusy(bool busy)
{
    m_busy = busy;
    for (const QPointer<QWidget>& control : m_busyControls)
        if (control)
            control->setEnabled(!busy);
}

// --- opening hours ---

OnlineHoursCard::OnlineHoursCard(const AppLocalizations& l10n, online::OnlineOrdersSettingsForm& form, OnlineOrdersCardActions actions,
                                 bool busy, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_form(form), m_actions(std::move(actions))
{
    // Draws the time zone, the seven weekdays, the exceptions by date and the save button. A
    // weekday's periods are only created while that day is in the openWeekdays set; without such a
    // set every day is drawn collapsed.
    setObjectName(QStringLiteral("online-orders-hours-card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new OnlineSectionCard(MaterialIcon::schedule, l10n.onlineHoursTitle(), l10n.onlineHoursSubtitle(), this);
    outer->addWidget(card);
    QVBoxLayout* column = card->content();
    online::OnlineOrdersSettingsForm* f = &m_form;

    auto* zone = new QComboBox();
    zone->setObjectName(QStringLiteral("online-orders-time-zone"));
    // Sizes the box by a minimum of ten characters instead of its longest entry, so that a long
    // zone label does not widen the card.
    zone->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    zone->setMinimumContentsLength(10);
    for (const online::OnlineChoiceOption& option : online::onlineScheduleTimeZones(l10n))
        zone->addItem(option.label, option.key);
    // findData gives -1 for a zone that is not listed, and the maximum turns that into the first
    // entry. This alters only what is shown: the form keeps its value until the user picks an
    // entry, because activated is not emitted for changes made in code.
    zone->setCurrentIndex(std::max(0, zone->findData(m_form.timeZone)));
    connect(zone, &QComboBox::activated, this, [zone, f](int index) { f->timeZone = zone->itemData(index).toString(); });
    m_busyControls << zone;
    column->addWidget(cardsField(l10n.onlineTimeZone(), zone, l10n.onlineTimeZoneNote(), card));

    const QStringList names = online::onlineWeekdayNames(l10n);
    // The number 0 to 6 is at once the index into the names, the key in weeklyHours and the member
    // of the openWeekdays set, so all three must count the days alike.
    for (int day = 0; day < 7; ++day) {
        const bool open = m_actions.openWeekdays && m_actions.openWeekdays->contains(day);
        auto* box = new QFrame(card);
        box->setObjectName(QStringLiteral("online-orders-weekday-%1").arg(day));
        // The rule is tied to the object name so that the border applies to this frame alone and
        // is not passed on to the widgets inside it.
        box->setStyleSheet(QStringLiteral("#online-orders-weekday-%1 { border: 1px solid %2; border-radius: 10px; }")
                               .arg(day)
                               .arg(theme::border.name()));
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 6, 8, 6);
        boxColumn->setSpacing(6);
        auto* head = new QPushButton(box);
        head->setObjectName(QStringLiteral("online-orders-weekday-toggle-%1").arg(day));
        head->setCursor(Qt::PointingHandCursor);
        head->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; min-height: 44px; padding: 0; }"));
        head->setMinimumHeight(44);
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        auto* dayName = new QLabel(names[day], head);
        dayName->setStyleSheet(QStringLiteral("font-weight: 700; border: none;"));
        // The labels and the chevron lie on top of the button; letting the mouse through makes a
        // click on them count as a click on the button.
        dayName->setAttribute(Qt::WA_TransparentForMouseEvents);
        const auto periods = m_form.weeklyHours.find(day);
        // A day with no entry is counted as an empty list of periods.
        auto* count = cardsNote(online::OnlineOrdersSettingsForm::periodCountText(l10n, periods.value_or(QList<Json>())), head,
                                QStringLiteral("online-orders-weekday-count-%1").arg(day));
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(dayName);
        texts->addWidget(count);
        headRow->addLayout(texts, 1);
        auto* chevron = new IconLabel(open ? MaterialIcon::expandLess : MaterialIcon::expandMore, 22, theme::mutedText, head);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        headRow->addWidget(chevron);
        boxColumn->addWidget(head);
        connect(head, &QPushButton::clicked, this, [this, day] {
            if (m_actions.openWeekdays) {
                // remove reports whether the day was in the set, so one call both tests and
                // closes. With days 1 and 3 open, a click on 3 leaves 1; the next click finds
                // nothing to remove and inserts 3 again.
                if (!m_actions.openWeekdays->remove(day))
                    m_actions.openWeekdays->insert(day);
            }
            if (m_actions.rebuild)
                m_actions.rebuild();
        });
        if (open) {
            // Asked first so that the lookup by operator[] is reached only for a day that has an
            // entry.
            if (m_form.weeklyHours.contains(day)) {
                QList<Json>& list = m_form.weeklyHours[day];
                for (qsizetype i = 0; i < list.size(); ++i) {
                    // Finds the period afresh for each edit and gives null once the index is out
                    // of range. The pointer is meant for immediate use, as the next change to the
                    // list may invalidate it.
                    const auto find = [f, day, i]() -> Json* {
                        QList<Json>& l = f->weeklyHours[day];
                        return i < l.size() ? &l[i] : nullptr;
                    };
                    boxColumn->addWidget(periodEditor(list[i], find, [this, f, day, i] {
                        QList<Json>& l = f->weeklyHours[day];
                        if (i < l.size())
                            l.removeAt(i);
                        if (m_actions.rebuild)
                            m_actions.rebuild();
                    }, box));
                }
            }
            auto* add = cardsButton(m_l10n.onlinePeriodAdd(), variant::text, MaterialIcon::add,
                                    QStringLiteral("online-orders-period-add-%1").arg(day), box);
            connect(add, &QPushButton::clicked, this, [this, f, day] {
                f->addPeriod(day);
                if (m_actions.rebuild)
                    m_actions.rebuild();
            });
            boxColumn->addWidget(add, 0, Qt::AlignLeft);
        }
        column->addWidget(box);
    }

    auto* exceptionsHead = new QHBoxLayout();
    exceptionsHead->addWidget(cardsHeading(l10n.onlineExceptionsHeading(), card), 1);
    auto* addException = cardsButton(l10n.add(), variant::text, MaterialIcon::add,
                                     QStringLiteral("online-orders-exception-add"), card);
    connect(addException, &QPushButton::clicked, this, [this] {
        // The whole step is left to the action; unlike the other add buttons, this one neither
        // touches the form nor asks for a rebuild.
        if (m_actions.addException)
            m_actions.addException();
    });
    exceptionsHead->addWidget(addException);
    column->addLayout(exceptionsHead);
    for (qsizetype i = 0; i < m_form.exceptions.size(); ++i) {
        Json& exception = m_form.exceptions[i];
        // Any mode but "custom" is titled as a closed day and gets no button for adding periods.
        const bool custom = cardsText(exception, "mode") == QLatin1String("custom");
        auto* box = new QFrame(card);
        box->setObjectName(QStringLiteral("online-orders-exception-%1").arg(i));
        box->setStyleSheet(QStringLiteral("#online-orders-exception-%1 { background: #FAFAFA; border: 1px solid %2; border-radius: 10px; }")
                               .arg(i)
                               .arg(theme::border.name()));
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 8, 8, 8);
        auto* line = new QHBoxLayout();
        auto* title = makeOnlinePlainLabel(cardsText(exception, "date") + QStringLiteral(" · ") +
                                               (custom ? l10n.onlineExceptionOwnHours() : l10n.onlineSettingsDayClosed()),
                                           QStringLiteral("online-orders-exception-title-%1").arg(i), box);
        title->setStyleSheet(QStringLiteral("font-weight: 600; border: none;"));
        line->addWidget(title, 1);
        auto* remove = cardsDelete(l10n.onlineExceptionRemove(), QStringLiteral("online-orders-exception-remove-%1").arg(i), box);
        connect(remove, &QToolButton::clicked, this, [this, f, i] {
            if (i < f->exceptions.size())
                f->exceptions.removeAt(i);
            if (m_actions.rebuild)
                m_actions.rebuild();
        });
        line->addWidget(remove);
        boxColumn->addLayout(line);
        // The contains test matters because operator[] on a mutable JSON object inserts a null for
        // a missing key, so merely drawing would change the form. Periods are drawn for any mode
        // that has an array of them.
        if (exception.contains("periods") && exception["periods"].is_array()) {
            Json& periods = exception["periods"];
            for (std::size_t p = 0; p < periods.size(); ++p) {
                // Entries that are not objects get no row but still count in p, so p remains the
                // true position: for an object, a null and another object, rows appear for 0 and
                // 2.
                if (!periods[p].is_object())
                    continue;
                const auto find = [f, i, p]() -> Json* {
                    if (i >= f->exceptions.size())
                        return nullptr;
                    Json& list = f->exceptions[i]["periods"];
                    return list.is_array() && p < list.size() ? &list[p] : nullptr;
                };
                boxColumn->addWidget(periodEditor(periods[p], find, [this, f, i, p] {
                    if (i < f->exceptions.size()) {
                        Json& list = f->exceptions[i]["periods"];
                        // Erasing shifts the later periods down by one, so the remaining editors'
                        // positions are stale until the rebuild below.
                        if (list.is_array() && p < list.size())
                            list.erase(list.begin() + std::ptrdiff_t(p));
                    }
                    if (m_actions.rebuild)
                        m_actions.rebuild();
                }, box));
            }
        }
        if (custom) {
            auto* add = cardsButton(m_l10n.onlinePeriodAdd(), variant::text, MaterialIcon::add,
                                    QStringLiteral("online-orders-exception-period-add-%1").arg(i), box);
            connect(add, &QPushButton::clicked, this, [this, f, i] {
                if (i < f->exceptions.size()) {
                    Json& e = f->exceptions[i];
                    // push_back throws on a string, number or object, so anything that is not an
                    // array is first replaced by an empty one, which discards the former value.
                    if (!e.contains("periods") || !e["periods"].is_array())
                        e["periods"] = Json::array();
                    e["periods"].push_back(online::OnlineOrdersSettingsForm::defaultPeriod());
                }
                if (m_actions.rebuild)
                    m_actions.rebuild();
            });
            boxColumn->addWidget(add, 0, Qt::AlignLeft);
        }
        column->addWidget(box);
    }

    auto* save = cardsButton(l10n.onlineHoursSave(), variant::filled, MaterialIcon::schedule,
                             QStringLiteral("online-orders-save-schedule"), card);
    save->setMinimumHeight(42);
    // The time zone box and this button are the two controls that setBusy switches on this card.
    m_busyControls << save;
    connect(save, &QPushButton::clicked, this, [this] {
        if (m_actions.save)
            m_actions.save();
    });
    column->addWidget(save);
    setBusy(busy);
}

QWidget* OnlineHoursCard::periodEditor(const Json& period, std::function<Json*()> find, std::function<void()> remove,
                                       QWidget* parent)
{
    // Builds one line with opening time, closing time and a delete button, for weekdays and
    // exceptions alike. The period passed in only supplies the first texts; later edits go through
    // find and deletion through remove, so the row needs to know nothing of where its period is
    // stored.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("online-orders-period"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto field = [&](const char* key, const QString& label) {
        auto* edit = new QLineEdit(cardsText(period, key));
        edit->setObjectName(QStringLiteral("online-orders-period-") + QString::fromLatin1(key));
        edit->setPlaceholderText(QStringLiteral("00:00"));
        bindOnlineTimeField(edit);
        const std::string name = key;
        // With the row as context the connection ends when the row is deleted. If find gives null,
        // the period is gone and the text is dropped.
        connect(edit, &QLineEdit::textChanged, row, [find, name](const QString& text) {
            if (Json* target = find())
                (*target)[name] = text.trimmed().toStdString();
        });
        auto* box = cardsField(label, edit, QString(), row);
        return box;
    };
    layout->addWidget(field("opensAt", m_l10n.onlinePeriodOpens()), 1);
    // Under an empty caption, so that "até" sits level with the middle of the fields rather than at their foot.
    auto* between = new QWidget(row);
    auto* betweenColumn = new QVBoxLayout(between);
    betweenColumn->setContentsMargins(0, 0, 0, 0);
    betweenColumn->setSpacing(4);
    auto* gap = makeOnlinePlainLabel(QString(), QString(), between);
    // Same font size and weight as the caption in cardsField, and the column's spacing of 4
    // matches as well. If one side changes, the other must follow, or the word no longer lines up
    // with the fields.
    gap->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; border: none;"));
    betweenColumn->addWidget(gap);
    auto* until = makeOnlinePlainLabel(m_l10n.onlinePeriodUntil(), QStringLiteral("online-orders-period-until"), between);
    until->setWordWrap(false);
    until->setStyleSheet(QStringLiteral("border: none;"));
    until->setAlignment(Qt::AlignCenter);
    betweenColumn->addWidget(until, 1);
    layout->addWidget(between);
    layout->addWidget(field("closesAt", m_l10n.onlinePeriodCloses()), 1);
    auto* drop = cardsDelete(m_l10n.onlinePeriodRemove(), QStringLiteral("online-orders-period-remove"), row);
    connect(drop, &QToolButton::clicked, row, [remove] { remove(); });
    layout->addWidget(drop, 0, Qt::AlignBottom);
    return row;
}

void OnlineHoursCard::setBusy(bool busy)
{
    for (const QPointer<QWidget>& control : m_busyControls)
        if (control)
            control->setEnabled(!busy);
}

} // namespace mesavo::ui
