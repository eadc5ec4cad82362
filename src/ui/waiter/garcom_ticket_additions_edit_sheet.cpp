/*
 * Builds a list of the additions a product can take, one row each with minus and plus buttons, and
 * writes every click straight into the caller's count map. The constructor lays the rows out with
 * empty texts under object names that end in the choice's id; rebuild() finds them by those names
 * and fills in counts, prices and the header total, then runs again after each change. show() puts
 * the widget in a bottom sheet, turns its two signals into an optional answer and waits for the
 * sheet to finish. Nothing is rolled back on the way out, so the caller must go by the answer.
 */
#include "waiter/garcom_ticket_additions_edit_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

namespace {

constexpr const char* kMono = "font-family: 'DejaVu Sans Mono', monospace;";

// The format is set to plain text because product names come from menu data: under QLabel's
// default, a name that looks like HTML would be rendered as markup.
QLabel* additionsLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}

// The style's 17 px radius is half of the 34 px size, which makes the button a circle; change the
// two together.
QToolButton* roundButton(MaterialIcon icon, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(makeIcon(icon, theme::badgeIcon, 20));
    b->setIconSize(QSize(20, 20));
    b->setFixedSize(34, 34);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 17px; }"
                                    "QToolButton:hover { background: #FCE3D6; }"
                                    "QToolButton:disabled { background: %2; }")
                         .arg(theme::badgeBackground.name(), theme::pageBackground.name()));
    return b;
}

} // namespace

// QString::number formats in the C locale, which is what keeps the point; QLocale would follow the
// user's settings.
QString waiterTwoDecimals(double value) { return QString::number(value, 'f', 2); }

// The body must read m_choices and m_product, not the parameters, which are moved from by then.
// m_counts binds to the caller's map without copying it, and m_total and m_rows stay null until
// the layout below creates them.
GarcomTicketAdditionsEditSheet::GarcomTicketAdditionsEditSheet(const AppLocalizations& l10n, const CurrencyFormat& money,
                                                               QList<Product> choices, GenericOrderItem line,
                                                               Product product, AdditionCounts& counts, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_money(money), m_choices(std::move(choices)), m_line(std::move(line)),
      m_product(std::move(product)), m_counts(counts), m_total(nullptr), m_rows(nullptr)
{
    setObjectName(QStringLiteral("waiter-additions"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet asks
    // for.
    setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the white background from spreading to every child widget.
    setStyleSheet(QStringLiteral("#waiter-additions { background: white; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 4, 20, 12);
    headerRow->setSpacing(12);
    auto* back = new QToolButton(header);
    back->setObjectName(QStringLiteral("waiter-additions-back"));
    back->setToolTip(l10n.close());
    back->setIcon(makeIcon(MaterialIcon::arrowBack, theme::onSurface, 22));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    headerRow->addWidget(back);
    auto* badge = new QWidget(header);
    badge->setFixedSize(40, 40);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(theme::badgeBackground.name()));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(MaterialIcon::playlistAdd, 22, theme::badgeIcon, badge), 0, Qt::AlignCenter);
    headerRow->addWidget(badge);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* title = additionsLabel(l10n.uiEditarAdicionais(),
                                 QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(theme::onSurface.name()), header);
    title->setObjectName(QStringLiteral("waiter-additions-title"));
    titles->addWidget(title);
    auto* productName = new ElidedLabel(m_product.name, header);
    productName->setTextFormat(Qt::PlainText);
    productName->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(theme::mutedText.name()));
    productName->setObjectName(QStringLiteral("waiter-additions-product"));
    titles->addWidget(productName);
    // The stretch gives the titles the spare width, so the total stays at the right edge and a
    // long product name is elided instead of pushing it out.
    headerRow->addLayout(titles, 1);
    m_total = additionsLabel(QString(), QStringLiteral("font-size: 16px; font-weight: 700; color: %1; %2")
                                            .arg(theme::badgeIcon.name(), QLatin1String(kMono)), header);
    m_total->setObjectName(QStringLiteral("waiter-additions-total"));
    headerRow->addWidget(m_total);
    column->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(theme::border.name()));
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("waiter-additions-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setStyleSheet(QStringLiteral("background: white;"));
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(20, 8, 20, 120); // the last row clears the save button
    m_rows->setSpacing(0);
    for (const Product& choice : m_choices) {
        auto* row = new QWidget(list);
        // The id in these names is the link between a choice and its widgets. Ids must be unique
        // within the list, because rebuild() takes the first match for a name.
        row->setObjectName(QStringLiteral("waiter-additions-row-") + choice.id);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 10, 0, 10);
        rowLayout->setSpacing(10);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* name = additionsLabel(choice.name, QStringLiteral("font-size: 15px; color: %1;").arg(theme::onSurface.name()), row);
        name->setObjectName(QStringLiteral("waiter-additions-name-") + choice.id);
        texts->addWidget(name);
        auto* subtitle = additionsLabel(QString(), QString(), row);
        subtitle->setObjectName(QStringLiteral("waiter-additions-subtitle-") + choice.id);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto* minus = roundButton(MaterialIcon::remove, QStringLiteral("waiter-additions-minus-") + choice.id, row);
        rowLayout->addWidget(minus);
        auto* count = additionsLabel(QString(), QStringLiteral("font-size: 16px; font-weight: 600; min-width: 28px;"), row);
        count->setObjectName(QStringLiteral("waiter-additions-count-") + choice.id);
        count->setAlignment(Qt::AlignCenter);
        rowLayout->addWidget(count);
        auto* plus = roundButton(MaterialIcon::add, QStringLiteral("waiter-additions-plus-") + choice.id, row);
        rowLayout->addWidget(plus);
        // The click handlers run long after the loop, so they carry their own copy of the id.
        const QString id = choice.id;
        QObject::connect(minus, &QToolButton::clicked, this, [this, id] { decrement(id); });
        QObject::connect(plus, &QToolButton::clicked, this, [this, id] { increment(id); });
        m_rows->addWidget(row);
        auto* rule = new QFrame(list);
        rule->setFrameShape(QFrame::HLine);
        rule->setStyleSheet(QStringLiteral("color: %1;").arg(theme::pageBackground.name()));
        m_rows->addWidget(rule);
    }
    // Takes the spare height, so a short list stays packed at the top instead of spreading out.
    m_rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* save = new QPushButton(makeIcon(MaterialIcon::check, Qt::white, 20), l10n.uiSalvarAlteracoes(), this);
    save->setObjectName(QStringLiteral("waiter-additions-save"));
    save->setFixedHeight(50);
    save->setCursor(Qt::PointingHandCursor);
    // Push buttons in a dialog are auto-default, so without this Enter could press save.
    save->setAutoDefault(false);
    save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
                                       " font-size: 15px; font-weight: 600; }"
                                       "QPushButton:hover { background: %2; }")
                            .arg(theme::primary.name(), theme::primaryDark.name()));
    auto* saveRow = new QHBoxLayout();
    saveRow->setContentsMargins(20, 8, 20, 0);
    saveRow->addWidget(save);
    column->addLayout(saveRow);

    // The buttons only raise signals; closing is left to whoever holds the widget, which is show()
    // when it runs in a sheet.
    QObject::connect(back, &QToolButton::clicked, this, &GarcomTicketAdditionsEditSheet::backPressed);
    QObject::connect(save, &QPushButton::clicked, this, &GarcomTicketAdditionsEditSheet::saved);
    // Has to come after the loop above, as rebuild() uses the widgets it looks up without testing
    // for null.
    rebuild();
}

// Covers one unit of the product, without the line's quantity: three at 2.00 and one at 1.50 give
// 7.50. A count whose id is not among the choices adds nothing.
double GarcomTicketAdditionsEditSheet::totalAddsUnit() const
{
    double total = 0;
    for (const Product& choice : m_choices)
        total += choice.price * m_counts.value(choice.id, 0);
    return total;
}

// A missing id counts as 0, so the first press stores 1. There is no upper limit here.
void GarcomTicketAdditionsEditSheet::increment(const QString& choiceId)
{
    m_counts.insert(choiceId, m_counts.value(choiceId, 0) + 1);
    rebuild();
}

// Goes 2, 1, then no entry at all, so an id in the map that was lowered here never carries a zero.
void GarcomTicketAdditionsEditSheet::decrement(const QString& choiceId)
{
    const int c = m_counts.value(choiceId, 0);
    // The minus button is disabled at zero, but the method is public and must not go negative for
    // other callers.
    if (c <= 0)
        return;
    if (c == 1)
        m_counts.remove(choiceId); // no zero entries
    else
        m_counts.insert(choiceId, c - 1);
    rebuild();
}

// Refreshes every row from m_counts, so the map is the only place a count is kept and the labels
// cannot drift from it.
void GarcomTicketAdditionsEditSheet::rebuild()
{
    // The header shows the additions of one unit, while the row subtitles below multiply by the
    // line's quantity.
    m_total->setText(m_l10n.uiR19(m_money.format(totalAddsUnit())));
    const int quantity = m_line.quantity; // units, also on weighed lines
    for (const Product& choice : m_choices) {
        const int c = m_counts.value(choice.id, 0);
        auto* subtitle = findChild<QLabel*>(QStringLiteral("waiter-additions-subtitle-") + choice.id);
        auto* count = findChild<QLabel*>(QStringLiteral("waiter-additions-count-") + choice.id);
        auto* minus = findChild<QToolButton*>(QStringLiteral("waiter-additions-minus-") + choice.id);
        if (c > 0) {
            // With a price of 2.50, a count of 2 and a quantity of 3, the last amount is 2 × 2.50
            // × 3 = 15.00.
            subtitle->setText(m_l10n.uiRXXR2(m_money.format(choice.price), c, quantity,
                                             m_money.format(c * choice.price * quantity)));
            subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: %1; %2").arg(theme::badgeIcon.name(), QLatin1String(kMono)));
        } else {
            subtitle->setText(m_l10n.uiR19(m_money.format(choice.price)));
            subtitle->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(theme::mutedText.name()));
        }
        count->setText(QString::number(c));
        minus->setEnabled(c > 0);
    }
}

// The reference parameters are not copied into the coroutine, only referred to, so l10n and money
// must last as well as counts: the widget keeps using l10n and counts until the sheet is gone.
QCoro::Task<std::optional<bool>> GarcomTicketAdditionsEditSheet::show(QWidget* parent, const AppLocalizations& l10n,
                                                                      const CurrencyFormat& money, QList<Product> choices,
                                                                      GenericOrderItem line, Product product,
                                                                      AdditionCounts& counts)
{
    auto* content = new GarcomTicketAdditionsEditSheet(l10n, money, std::move(choices), std::move(line), std::move(product), counts);
    QPointer<BottomSheet> sheet = new BottomSheet(content, parent);
    sheet->setObjectName(QStringLiteral("waiter-additions-sheet"));
    // The sheet deletes itself once closed, so the result further down is taken from the awaiter
    // and not asked of the sheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setExtent(BottomSheet::Extent{kInitialFraction, kSmallestFraction, kLargestFraction});
    // Shared between both handlers and this coroutine. It stays empty until one of the two buttons
    // is used.
    auto answer = std::make_shared<std::optional<bool>>();
    QObject::connect(content, &GarcomTicketAdditionsEditSheet::saved, sheet.data(), [s = sheet.data(), answer] {
        *answer = true;
        s->accept();
    });
    // Back accepts the sheet as well; the stored false is what tells it from save, and the
    // accepted result is what tells it from a dismissal.
    QObject::connect(content, &GarcomTicketAdditionsEditSheet::backPressed, sheet.data(), [s = sheet.data(), answer] {
        *answer = false;
        s->accept();
    });
    // Returns at once without a nested event loop; the waiting happens at co_await.
    sheet->open();
    DialogFinished finished{sheet.data()};
    const int result = co_await finished;
    // A rejected sheet gives none. An accepted one gives what the button stored: true for save,
    // false for back.
    co_return result == QDialog::Accepted ? *answer : std::nullopt;
}

} // namespace mesavo::ui
