/*
 * Builds a card that sums up the online menu's state and leads to the next step. Its inputs reduce
 * to one of four states, which choose the colour, the texts and the callback of a click. build()
 * makes the whole body anew from the inputs and the folded flag, so a change of either shows only
 * after it has run. Folding is stored as a preference and animated, while pausing orders first
 * asks for confirmation in a detached coroutine that must outlive neither the card nor its own
 * data.
 */
#include "online/online_menu_quick_access_card.h"

#include "l10n/app_localizations.h"
#include "kit/animations.h"
#include "kit/confirm_dialog.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "state/store/preference_store.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mesavo::ui {

namespace quickaccess {

// Green stands for the operational state and for what is on, brick for the other three states,
// grey for secondary text and an unpublished menu, orange for paused receiving.
const QColor kGreen(0x38, 0x8E, 0x3C);
const QColor kBrick(0xB9, 0x4C, 0x2D);
const QColor kGrey(0x7A, 0x7A, 0x7A);
const QColor kOrange(0xEF, 0x6C, 0x00);

// The size takes effect in whole pixels: 13.5 becomes 14. Plain text keeps any markup in a string
// from being interpreted.
QLabel* styledLabel(const QString& text, double points, bool bold, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(points * 0.75);
    font.setPixelSize(qRound(points));
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(colour.name()));
    return label;
}

QWidget* iconBox(const QColor& accent, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("online-quick-access-icon"));
    box->setFixedSize(42, 42);
    // The rule names the box's id so that it does not reach the icon inside. An alpha of 31 out of
    // 255 is about 12 percent.
    box->setStyleSheet(QStringLiteral("#online-quick-access-icon { background: rgba(%1, %2, %3, 31); border-radius: 10px; border: none; }")
                           .arg(accent.red())
                           .arg(accent.green())
                           .arg(accent.blue()));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new IconLabel(MaterialIcon::restaurantMenu, 22, accent, box), 0, Qt::AlignCenter);
    return box;
}

QPushButton* textButton(MaterialIcon icon, const QString& text, const QColor& accent, QWidget* parent)
{
    auto* button = new QPushButton(QString(QChar(char16_t(icon))) + QStringLiteral("  ") + text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setText(text);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; font-size: 12px; border: none; padding: 4px 8px; }")
                              .arg(accent.name()));
    return button;
}

// A status line: its label and value side by side while they fit, the value under its label otherwise, as
// in the board's narrow column.
class QuickAccessStatusRow : public QWidget {
public:
    QuickAccessStatusRow(QLabel* label, QLabel* value, QWidget* trailing, QWidget* parent)
        : QWidget(parent), m_label(label), m_value(value), m_trailing(trailing)
    {
        // Kept on one line, so that its size hint is the full width that the choice of shape
        // reckons with.
        m_label->setWordWrap(false);
        m_value->setWordWrap(true);
        m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(6);
        m_box->addWidget(m_label);
        auto* end = new QHBoxLayout;
        end->setSpacing(6);
        end->addWidget(m_value, 1);
        // The trailing widget is optional and stays beside the value in both shapes.
        if (m_trailing)
            end->addWidget(m_trailing, 0, Qt::AlignVCenter);
        m_box->addLayout(end, 1);
        applyWide(true);
    }
    // Allows a row narrower than its side-by-side form; the layout's own minimum could keep it too
    // wide ever to stack. With a label of 80 and a trailing widget of 20, the minimum is the
    // larger of 80 and 26 + 60, so 86.
    QSize minimumSizeHint() const override
    {
        const int trailing = m_trailing ? m_trailing->sizeHint().width() + 6 : 0;
        return QSize(std::max(m_label->sizeHint().width(), trailing + 60), QWidget::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int trailing = m_trailing ? m_trailing->sizeHint().width() + 6 : 0;
        // Measures the value as if unwrapped, with the gaps and 2 pixels to spare. Label 80, value
        // 90 and trailing widget 20 want 80 + 6 + 90 + 2 + 26 = 204: a width of 210 puts them side
        // by side, 200 stacks them.
        const int wanted = m_label->sizeHint().width() + 6 + m_value->fontMetrics().horizontalAdvance(m_value->text()) + 2 + trailing;
        applyWide(wanted <= width());
    }

private:
    void applyWide(bool wide)
    {
        // The box starts out left to right, so m_shaped lets the first call through to set the
        // spacing and alignment. Later calls return early when nothing changes, which spares a new
        // layout on each resize.
        if (m_box->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom) && m_shaped)
            return;
        m_shaped = true;
        m_box->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_box->setSpacing(wide ? 6 : 2);
        m_value->setAlignment(wide ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }

    QLabel* m_label;
    QLabel* m_value;
    QWidget* m_trailing;
    QBoxLayout* m_box = nullptr;
    bool m_shaped = false;
};

} // namespace quickaccess

using namespace quickaccess;

OnlineMenuQuickAccessCard::OnlineMenuQuickAccessCard(const AppLocalizations& l10n, PreferenceStore& preferences,
                                                     OnlineQuickAccessInputs inputs, QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_preferences(preferences), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("online-quick-access-card"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 12, 14, 12);
    m_layout->setSpacing(8);
    // Folded until the user has chosen otherwise.
    m_collapsed = m_preferences.getBool(kCollapsedKey).value_or(true);
    build();
}

// The order is a priority: a missing account hides a required profile, and either hides a missing
// link.
OnlineMenuQuickAccessCard::State OnlineMenuQuickAccessCard::state() const
{
    if (m_inputs.accountMissing)
        return State::account;
    if (m_inputs.profileRequired)
        return State::profile;
    if (!m_inputs.linked)
        return State::unavailable;
    return State::operational;
}

QColor OnlineMenuQuickAccessCard::accent() const { return state() == State::operational ? kGreen : kBrick; }

// Only a known false keeps the card open, with its switch in reach. An empty optional, where the
// receiving state is unknown, still allows folding.
bool OnlineMenuQuickAccessCard::showsFolded() const
{
    return state() == State::operational && m_collapsed && m_inputs.receivingEnabled != std::optional<bool>(false);
}

void OnlineMenuQuickAccessCard::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    // The preference store writes in the background; nothing waits for it.
    m_preferences.setBool(kCollapsedKey, collapsed);
    // Read before the rebuild, as the height the animation starts from.
    const int before = height();
    build();
    if (!animations::enabled())
        return;
    auto* fade = new QGraphicsOpacityEffect(m_body);
    m_body->setGraphicsEffect(fade);
    // The body owns the effect, and another rebuild can delete both while the fade runs; the guard
    // covers the two of them.
    QPointer<QWidget> body = m_body;
    animations::run(this, 180, QEasingCurve::Linear, 0.0, 1.0, [fade, body](double v) {
        if (body)
            fade->setOpacity(v);
    });
    // The new body is already in the layout, so the hint gives the height to end at.
    const int after = sizeHint().height();
    QPointer<OnlineMenuQuickAccessCard> self(this);
    animations::run(this, 220, QEasingCurve::OutCubic, before, after, [self](double h) {
        if (self)
            self->setFixedHeight(int(h));
    }, [self] {
        if (self) {
            // setFixedHeight() pins both the minimum and the maximum; unless they are released,
            // the card would keep this height when its content changes.
            self->setMinimumHeight(0);
            self->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    });
}

// Serves a click on the card and the button of the three states that are not operational. A
// callback that is not set is skipped.
void OnlineMenuQuickAccessCard::runAction()
{
    switch (state()) {
    case State::account:
        if (m_inputs.onAccount)
            m_inputs.onAccount();
        break;
    case State::profile:
        if (m_inputs.onProfile)
            m_inputs.onProfile();
        break;
    case State::unavailable:
        if (m_inputs.onRefresh)
            m_inputs.onRefresh();
        break;
    case State::operational:
        if (m_inputs.onOperational)
            m_inputs.onOperational();
        break;
    }
}

void OnlineMenuQuickAccessCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // A press that is dragged off the card and released outside does nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos()))
        return;
    // On a folded card the first click only unfolds it; the next one runs the action.
    if (showsFolded())
        setCollapsed(false);
    else
        runAction();
}

void OnlineMenuQuickAccessCard::changeReceiving(bool enabled)
{
    // The busy test repeats the disabled switch, for a change that arrives while another is under
    // way.
    if (!m_inputs.onReceivingChanged || m_inputs.busy)
        return;
    // Only pausing asks first; switching on is reported at once.
    if (enabled) {
        m_inputs.onReceivingChanged(true);
        return;
    }
    // The lambda captures nothing and takes the card as a parameter: parameters are copied into
    // the coroutine's frame, while captures would go with the lambda object at the first
    // suspension.
    startDetached(
        [](QPointer<OnlineMenuQuickAccessCard> self) -> QCoro::Task<> {
            auto asking = askToConfirm(self, self->m_l10n.onlineMenuQuickAccessPauseTitle(),
                                       self->m_l10n.onlineMenuQuickAccessPauseMessage(), self->m_l10n.cancelLabel(),
                                       self->m_l10n.onlineMenuQuickAccessPauseAction());
            const bool yes = co_await std::move(asking);
            if (!self) // the card went while the question was open
                co_return;
            if (!yes) {
                // The click has already flipped the checkbox, so a rebuild sets it back to the
                // value in the inputs.
                self->build();
                co_return;
            }
            // m_inputs is not changed here; the callback alone carries the choice out.
            self->m_inputs.onReceivingChanged(false);
        }(QPointer<OnlineMenuQuickAccessCard>(this)),
        "[OnlineQuickAccess] pause");
}

// Replaces the whole body. It runs in the constructor, on folding and after a refused pause, and
// needs m_layout to exist.
void OnlineMenuQuickAccessCard::build()
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        // Deleted later because the click that led here may come from a button inside the old
        // body.
        m_body->deleteLater();
    }
    const QColor colour = accent();
    setStyleSheet(QStringLiteral("#online-quick-access-card { background: white; border-radius: 14px;"
                                 " border: 1px solid rgba(%1, %2, %3, 61); }")
                      .arg(colour.red())
                      .arg(colour.green())
                      .arg(colour.blue()));
    auto* body = new QWidget(this);
    // The object name tells which of the two shapes is on show.
    body->setObjectName(showsFolded() ? QStringLiteral("online-quick-access-folded") : QStringLiteral("online-quick-access-whole"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_body = body;
    m_layout->addWidget(body);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(iconBox(colour, body));
    header->addWidget(styledLabel(m_l10n.onlineMenuQuickAccessTitle(), 13.5, true, QColor(0x2B, 0x2B, 0x2B), body), 1);
    // A folded card is its header alone, with an arrow in place of the fold button.
    if (showsFolded()) {
        header->addWidget(new IconLabel(MaterialIcon::keyboardArrowDown, 22, colour, body));
        column->addLayout(header);
        return;
    }
    // The test of showsFolded() without the stored flag: while receiving is known to be off,
    // folding would have no visible effect, so no button is offered.
    const bool foldable = state() == State::operational && m_inputs.receivingEnabled != std::optional<bool>(false);
    if (foldable) {
        auto* fold = new QToolButton(body);
        fold->setObjectName(QStringLiteral("online-quick-access-fold"));
        fold->setToolTip(m_l10n.onlineMenuQuickAccessFoldTooltip());
        fold->setAutoRaise(true);
        fold->setCursor(Qt::PointingHandCursor);
        auto* arrow = new QHBoxLayout(fold);
        arrow->setContentsMargins(0, 0, 0, 0);
        arrow->addWidget(new IconLabel(MaterialIcon::keyboardArrowUp, 22, colour, fold), 0, Qt::AlignCenter);
        fold->setFixedSize(28, 32);
        connect(fold, &QToolButton::clicked, this, [this] { setCollapsed(true); });
        header->addWidget(fold);
    }
    column->addLayout(header);

    if (state() == State::operational) {
        // Captures by reference, which holds because it is called only within this run of build().
        const auto statusRow = [&](const QString& label, const QString& value, const QColor& valueColour, QWidget* trailing) {
            auto* shown = styledLabel(value, 12, true, valueColour, body);
            column->addWidget(new QuickAccessStatusRow(styledLabel(label, 12, true, QColor(0x2B, 0x2B, 0x2B), body), shown, trailing, body));
        };
        statusRow(m_l10n.menu(), m_inputs.published ? m_l10n.onlineMenuQuickAccessPublished() : m_l10n.onlineMenuQuickAccessNotPublished(),
                  m_inputs.published ? kGreen : kGrey, nullptr);
        // An unknown state reads as paused here, but the switch below is made only when there is a
        // value for it to show.
        const bool receiving = m_inputs.receivingEnabled.value_or(false);
        QCheckBox* toggle = nullptr;
        if (m_inputs.receivingEnabled) {
            toggle = new QCheckBox(body);
            toggle->setObjectName(QStringLiteral("online-quick-access-switch"));
            toggle->setChecked(*m_inputs.receivingEnabled);
            toggle->setEnabled(!m_inputs.busy);
            toggle->setCursor(Qt::PointingHandCursor);
            // clicked comes from the user only; toggled would also fire when code sets the box.
            connect(toggle, &QCheckBox::clicked, this, [this](bool on) { changeReceiving(on); });
        }
        statusRow(m_l10n.onlineMenuQuickAccessReceivingLabel(),
                  receiving ? m_l10n.onlineMenuQuickAccessReceivingOn() : m_l10n.onlineMenuQuickAccessPausedStatus(),
                  receiving ? kGreen : kOrange, toggle);
        auto* configure = textButton(MaterialIcon::tune, m_l10n.onlineMenuQuickAccessConfigure(), colour, body);
        configure->setObjectName(QStringLiteral("online-quick-access-configure"));
        connect(configure, &QPushButton::clicked, this, [this] {
            if (m_inputs.onOperational)
                m_inputs.onOperational();
        });
        auto* end = new QHBoxLayout;
        end->addStretch(1);
        end->addWidget(configure);
        column->addLayout(end);
        return;
    }

    // These defaults belong to the unavailable state, so the last branch below sets only the title
    // and explanation.
    MaterialIcon icon = MaterialIcon::refresh;
    QString title;
    QString explanation;
    QString action = m_l10n.onlineMenuQuickAccessRefreshAction();
    if (state() == State::account) {
        icon = MaterialIcon::accountCircle;
        title = m_l10n.onlineMenuQuickAccessAccountTitle();
        explanation = m_l10n.onlineMenuQuickAccessAccountSubtitle();
        action = m_l10n.onlineMenuQuickAccessAccountAction();
    } else if (state() == State::profile) {
        icon = MaterialIcon::storefront;
        title = m_l10n.onlineMenuQuickAccessProfileTitle();
        explanation = m_l10n.onlineMenuQuickAccessProfileSubtitle();
        action = m_l10n.onlineMenuQuickAccessProfileAction();
    } else {
        title = m_l10n.onlineMenuQuickAccessUnavailableTitle();
        explanation = m_l10n.onlineMenuQuickAccessUnavailableSubtitle();
    }
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new IconLabel(icon, 18, colour, body));
    auto* titleLabel = styledLabel(title, 12, true, QColor(0x2B, 0x2B, 0x2B), body);
    titleLabel->setObjectName(QStringLiteral("online-quick-access-state-title"));
    titleRow->addWidget(titleLabel, 1);
    column->addLayout(titleRow);
    column->addWidget(styledLabel(explanation, 12, false, kGrey, body));
    auto* button = textButton(icon, action, colour, body);
    button->setObjectName(QStringLiteral("online-quick-access-action"));
    // runAction() works the state out again at the click, from the same inputs that chose this
    // text.
    connect(button, &QPushButton::clicked, this, [this] { runAction(); });
    auto* end = new QHBoxLayout;
    end->addStretch(1);
    end->addWidget(button);
    column->addLayout(end);
}

} // namespace mesavo::ui
