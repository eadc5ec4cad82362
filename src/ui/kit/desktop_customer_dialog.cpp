/*
 * Builds a modal dialog with a header, a body and a footer from the given options, and keeps it at
 * a fixed size centred over the parent's window. The constructor nests all parts in m_card, which
 * fills the dialog. fitToWindow sets size and position, at construction, on a new requested size
 * and on each show. It always starts from m_requested, so a size cut down for a small window is
 * regained once there is room.
 */
#include "kit/desktop_customer_dialog.h"

#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace mesavo::ui {

namespace {
constexpr int kWindowMargin = 24;
constexpr int kDialogRadius = 18;
} // namespace

// m_close takes m_card as its parent, and members are initialised in declaration order, so m_card
// has to be declared before it.
DesktopCustomerDialog::DesktopCustomerDialog(const AppLocalizations& l10n, Options options, QWidget* parent)
    : RoundedDialog(Frame{kDialogRadius}, parent), m_card(new QWidget(this)), m_close(new QToolButton(m_card)),
      m_requested(options.width, options.height)
{
    setObjectName(QStringLiteral("desktop-dialog"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    m_card->setObjectName(QStringLiteral("desktop-dialog-card"));

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(24, 22, 16, 20);
    header->setSpacing(14);
    auto* badge = new QFrame(m_card);
    badge->setFixedSize(48, 48);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(theme::badgeBackground.name()));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconLabel(options.icon, 25, theme::badgeIcon, badge), 0, Qt::AlignCenter);
    header->addWidget(badge, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    auto* title = new QLabel(options.title, m_card);
    title->setObjectName(QStringLiteral("desktop-dialog-title"));
    title->setProperty(textRole::property, textRole::headline);
    auto* subtitle = new QLabel(options.subtitle, m_card);
    subtitle->setObjectName(QStringLiteral("desktop-dialog-subtitle"));
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme::mutedText.name()));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // The texts take the spare width, while the top alignment of the badge and the close button
    // holds those in place when the subtitle wraps.
    header->addLayout(texts, 1);

    m_close->setObjectName(QStringLiteral("desktop-dialog-close"));
    m_close->setProperty(variant::property, variant::icon);
    m_close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 22));
    m_close->setIconSize(QSize(22, 22));
    m_close->setToolTip(l10n.close());
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* body = new QHBoxLayout();
    body->setContentsMargins(24, 0, 24, 0);
    // The layout reparents the widget, so the dialog ends up owning it, as it does the footer; a
    // null one just leaves its area empty.
    if (options.body)
        body->addWidget(options.body);
    // The stretch gives spare height to the body, so the header and footer keep their own.
    column->addLayout(body, 1);

    auto* footer = new QFrame(m_card);
    footer->setObjectName(QStringLiteral("desktop-dialog-footer"));
    // The id selector confines the border to this frame; bare declarations would also apply to the
    // widgets inside it.
    footer->setStyleSheet(QStringLiteral("#desktop-dialog-footer { border-top: 1px solid #E5E7EB; background: transparent; }"));
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(24, 16, 24, 16);
    if (options.footer)
        footerLayout->addWidget(options.footer);
    column->addSpacing(18);
    column->addWidget(footer);

    setCanClose(options.canClose);
    fitToWindow();
}

void DesktopCustomerDialog::setCanClose(bool canClose) { m_close->setEnabled(canClose); }

// The card fills the dialog without margins, so the dialog's size is the card's.
QSize DesktopCustomerDialog::cardSize() const { return size(); }

void DesktopCustomerDialog::setRequestedSize(QSize size)
{
    m_requested = size;
    fitToWindow();
}

void DesktopCustomerDialog::fitToWindow()
{
    // Exactly the requested size, unless the window is too small to keep the margin around it.
    QSize size = m_requested;
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        // An 800 by 600 window leaves 752 by 552, so a request of 900 by 500 becomes 752 by 500.
        size = size.boundedTo(window->size() - QSize(2 * kWindowMargin, 2 * kWindowMargin));
        // Applied after the cap, so the minimum wins in a tiny window: 220 px wide leaves 172, and
        // the dialog gets 200. A smaller request is raised too.
        size = size.expandedTo(QSize(200, 160));
    }
    setFixedSize(size);
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        const QPoint centre = window->mapToGlobal(window->rect().center());
        // The window's centre is mapped to global coordinates because the dialog is a window of
        // its own.
        move(centre - QPoint(size.width() / 2, size.height() / 2));
    }
}

void DesktopCustomerDialog::showEvent(QShowEvent* event)
{
    // The parent's window may have moved or changed size since the last fit; doing this before the
    // base call lets the dialog appear already in place.
    fitToWindow();
    QDialog::showEvent(event);
}

} // namespace mesavo::ui
