/*
 * Builds the signed-in company account page once, in the constructor, from the inputs it is given,
 * and afterwards only rearranges it as the width changes. The refresh, edit and sign-out buttons
 * call functions from the inputs, while copying the store id is handled here. The constructor
 * leaves the two panels' grids empty; applyBreakpoints fills them, so it has to run at the end of
 * construction. It runs again when the page or either panel is resized, and compares each choice
 * with the one stored in a member, so an unchanged layout is left alone.
 */
#include "support/company/desktop_company_account_view.h"

#include "kit/desktop_theme.h"
#include "kit/elided_label.h"
#include "kit/icon_label.h"
#include "kit/material_icon.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace company_view_detail {

const QColor kViewBrand{0xB9, 0x4C, 0x2D};
const QColor kViewInk{0x2B, 0x23, 0x20};
const QColor kViewMuted{0x73, 0x6A, 0x66};
const QColor kViewDanger{0xC6, 0x28, 0x28};
constexpr int kPanelPadding = 24;

// Wrapping is on unless the caller turns it off, as the store id does to stay on one line beside
// its copy button. Plain text format makes a value such as "<b>" appear as typed.
QLabel* viewLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(color.name())
                             .arg(size)
                             .arg(weight));
    return label;
}

// Takes the same style string as viewLabel but sits on an ElidedLabel; the subtitle, the store
// name and the e-mail use it.
ElidedLabel* viewElided(const QString& text, int size, int weight, const QColor& color, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(color.name())
                             .arg(size)
                             .arg(weight));
    return label;
}

// The style is bound to the object name, so the border and the rounded corners apply to the panel
// and not to the frames and labels inside it. The name must therefore differ from those of its
// children. The panel owns the shadow effect once it is set.
QFrame* viewPanel(const QString& name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #ECE3DE; border-radius: 18px; }").arg(name));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(43, 35, 32, 20));
    panel->setGraphicsEffect(shadow);
    return panel;
}

} // namespace company_view_detail

using namespace company_view_detail;

QString DesktopCompanyAccountView::shortStoreId(const QString& id)
{
    // An id of 18 characters is returned whole, while one of 19 becomes 10 + 1 + 4 = 15
    // characters. The result is for display; copyStoreId takes the full id from the inputs.
    if (id.size() <= 18)
        return id;
    return id.left(10) + QStringLiteral("…") + id.right(4);
}

// The localizations are kept by reference and must outlive the view, since copyStoreId still reads
// them after construction. The inputs are moved in, because the button handlers use their
// functions later.
DesktopCompanyAccountView::DesktopCompanyAccountView(const AppLocalizations& l10n, Inputs inputs, QWidget* parent)
    : QFrame(parent), m_l10n(l10n), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("desktop-company-account"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#desktop-company-account { background: #F7F0EB; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("desktop-company-account-scroll"));
    // The content follows the viewport's width, so the panels narrow with the window instead of
    // keeping a width of their own. The breakpoints depend on this, and with the horizontal bar
    // switched off nobody could scroll to content that stuck out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("desktop-company-account-content"));
    content->setStyleSheet(QStringLiteral("#desktop-company-account-content { background: #F7F0EB; }"));
    scroll->setWidget(content);
    m_page = new QVBoxLayout(content);
    m_page->setSpacing(18);

    // Header.
    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    auto* caption = viewLabel(m_l10n.desktopNavSectionAdministration().toUpper(), 11, 800, kViewBrand, content);
    // Setting a style sheet replaces the previous one, so the spacing is appended to the string
    // viewLabel made. That string ends in a semicolon, which lets another declaration follow
    // directly.
    caption->setStyleSheet(caption->styleSheet() + QStringLiteral(" letter-spacing: 1.5px;"));
    titles->addWidget(caption);
    auto* title = viewLabel(m_l10n.desktopNavCompanyAccount(), 26, 800, kViewInk, content);
    title->setObjectName(QStringLiteral("desktop-company-title"));
    titles->addWidget(title);
    titles->addWidget(viewElided(m_l10n.companyAccountSubtitle(), 14, 500,
                                 kViewMuted, content));
    header->addLayout(titles, 1);
    auto* refresh = new QToolButton(content);
    refresh->setObjectName(QStringLiteral("desktop-company-refresh"));
    refresh->setProperty(variant::property, variant::outlined);
    refresh->setIcon(makeIcon(MaterialIcon::refresh, kViewInk, 20));
    refresh->setToolTip(m_l10n.companyAccountRefresh());
    refresh->setFixedSize(42, 42);
    // Set once: nothing in this view enables the button later, so the end of loading shows up when
    // a view is built with new inputs.
    refresh->setEnabled(!m_inputs.loading);
    // The function may be empty, and calling an empty std::function throws, hence the test here
    // and in the other two handlers.
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (m_inputs.onRefresh)
            m_inputs.onRefresh();
    });
    header->addWidget(refresh, 0, Qt::AlignTop);
    m_page->addLayout(header);

    if (m_inputs.loading) {
        auto* progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("desktop-company-progress"));
        // A range from 0 to 0 turns the bar into a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(3);
        m_page->addWidget(progress);
    }

    // Store panel.
    m_storePanel = viewPanel(QStringLiteral("desktop-company-store-panel"), content);
    // The grid stays empty here. applyBreakpoints places the details and the edit box, and reads
    // an empty grid as the sign of its first run.
    m_storeGrid = new QGridLayout(m_storePanel);
    m_storeGrid->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    m_storeGrid->setHorizontalSpacing(18);
    m_storeGrid->setVerticalSpacing(16);
    m_storeDetails = new QWidget(m_storePanel);
    auto* detailsRow = new QHBoxLayout(m_storeDetails);
    detailsRow->setContentsMargins(0, 0, 0, 0);
    detailsRow->setSpacing(18);
    // The tile has no size yet; applyBreakpoints gives it a fixed side of 64 or 92 pixels.
    m_tile = new QFrame(m_storeDetails);
    m_tile->setObjectName(QStringLiteral("desktop-company-store-tile"));
    m_tile->setStyleSheet(QStringLiteral("#desktop-company-store-tile { background: rgba(185, 76, 45, 28); border-radius: 20px; }"));
    auto* tileRow = new QHBoxLayout(m_tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new IconLabel(MaterialIcon::storefront, 40, kViewBrand, m_tile), 0, Qt::AlignCenter);
    detailsRow->addWidget(m_tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(6);
    auto* name = viewElided(m_inputs.profile.storeName, 24, 800, kViewInk, m_storeDetails);
    name->setObjectName(QStringLiteral("desktop-company-store-name"));
    texts->addWidget(name);
    // The fallback text replaces a missing e-mail only; one that is present but empty is shown as
    // it is.
    auto* email = viewElided(m_inputs.profile.email.value_or(m_l10n.companyNoEmail()), 14, 500, kViewMuted, m_storeDetails);
    email->setObjectName(QStringLiteral("desktop-company-email"));
    texts->addWidget(email);
    auto* idRow = new QHBoxLayout();
    idRow->setSpacing(4);
    auto* storeId = viewLabel(m_l10n.companyStoreId(shortStoreId(m_inputs.profile.storeId)), 13, 600, kViewMuted, m_storeDetails, false);
    storeId->setObjectName(QStringLiteral("desktop-company-store-id"));
    idRow->addWidget(storeId);
    auto* copy = new QToolButton(m_storeDetails);
    copy->setObjectName(QStringLiteral("desktop-company-copy-id"));
    copy->setProperty(variant::property, variant::icon);
    copy->setIcon(makeIcon(MaterialIcon::contentCopy, kViewMuted, 16));
    copy->setToolTip(m_l10n.companyCopyStoreId());
    copy->setFixedSize(28, 28);
    connect(copy, &QToolButton::clicked, this, &DesktopCompanyAccountView::copyStoreId);
    idRow->addWidget(copy);
    idRow->addStretch(1);
    texts->addLayout(idRow);
    texts->addStretch(1);
    detailsRow->addLayout(texts, 1);
    // The button sits in a box of its own with a stretch after it, so it keeps its natural width
    // when the box fills the whole row below the details.
    m_editBox = new QWidget(m_storePanel);
    auto* editRow = new QHBoxLayout(m_editBox);
    editRow->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QPushButton(makeIcon(MaterialIcon::edit, kViewInk, 18), m_l10n.companyEditInBusiness(), m_editBox);
    edit->setObjectName(QStringLiteral("desktop-company-edit-business"));
    edit->setProperty(variant::property, variant::outlined);
    edit->setMinimumHeight(42);
    connect(edit, &QPushButton::clicked, this, [this] {
        if (m_inputs.onEditBusiness)
            m_inputs.onEditBusiness();
    });
    editRow->addWidget(edit);
    editRow->addStretch(1);
    m_page->addWidget(m_storePanel);

    // Sign-out panel.
    m_signOutPanel = viewPanel(QStringLiteral("desktop-company-signout-panel"), content);
    m_signOutGrid = new QGridLayout(m_signOutPanel);
    m_signOutGrid->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    m_signOutGrid->setHorizontalSpacing(24);
    m_signOutGrid->setVerticalSpacing(18);
    m_signOutColumn = new QWidget(m_signOutPanel);
    auto* signOutColumn = new QVBoxLayout(m_signOutColumn);
    signOutColumn->setContentsMargins(0, 0, 0, 0);
    signOutColumn->setSpacing(8);
    auto* signOut = new QPushButton(makeIcon(MaterialIcon::logout, kViewDanger, 18), m_l10n.companySignOut(), m_signOutColumn);
    signOut->setObjectName(QStringLiteral("desktop-company-sign-out"));
    signOut->setProperty(variant::property, variant::outlined);
    signOut->setMinimumHeight(42);
    signOut->setStyleSheet(QStringLiteral("QPushButton { color: #C62828; border: 1px solid #E8B4B4; border-radius: 10px; padding: 0 16px;"
                                          " font-weight: 700; background: white; }"
                                          " QPushButton:hover { background: #FDF1F1; }"));
    connect(signOut, &QPushButton::clicked, this, [this] {
        if (m_inputs.onSignOut)
            m_inputs.onSignOut();
    });
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addWidget(signOut);
    buttonRow->addStretch(1);
    signOutColumn->addLayout(buttonRow);
    signOutColumn->addWidget(viewLabel(m_l10n.companySignOutNotice(), 13, 500, kViewMuted, m_signOutColumn));
    signOutColumn->addStretch(1);
    // Like the sign-out column, this box is only a child of the panel for now; its grid cell and
    // its width are chosen in applyBreakpoints.
    m_info = new QFrame(m_signOutPanel);
    m_info->setObjectName(QStringLiteral("desktop-company-info"));
    m_info->setStyleSheet(QStringLiteral("#desktop-company-info { background: #FBF7F4; border-radius: 14px; }"));
    auto* infoRow = new QHBoxLayout(m_info);
    infoRow->setContentsMargins(16, 14, 16, 14);
    infoRow->setSpacing(12);
    infoRow->addWidget(new IconLabel(MaterialIcon::verifiedUser, 24, kViewBrand, m_info), 0, Qt::AlignTop);
    auto* infoTexts = new QVBoxLayout();
    infoTexts->setSpacing(4);
    infoTexts->addWidget(viewLabel(m_l10n.companyAccountInfoTitle(), 14, 800, kViewInk, m_info));
    infoTexts->addWidget(viewLabel(m_l10n.companyAccountInfoText(),
                                   13, 500, kViewMuted, m_info));
    infoRow->addLayout(infoTexts, 1);
    m_page->addWidget(m_signOutPanel);
    m_page->addStretch(1);
    // A panel can change width while the page does not, for example when the vertical scroll bar
    // appears, so the page's own resizeEvent is not enough.
    m_storePanel->installEventFilter(this);
    m_signOutPanel->installEventFilter(this);
    // Comes last because it uses the page layout, the tile, both panels and both grids. The widths
    // are still provisional at this point, and later resizes correct the choices.
    applyBreakpoints();
}

bool DesktopCompanyAccountView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it still goes on to the base class and then to the panel.
    if (event->type() == QEvent::Resize && (watched == m_storePanel || watched == m_signOutPanel))
        applyBreakpoints();
    return QFrame::eventFilter(watched, event);
}

void DesktopCompanyAccountView::copyStoreId()
{
    // Copies the full id, not the shortened form on the label.
    QApplication::clipboard()->setText(m_inputs.profile.storeId);
    QPointer<DesktopCompanyAccountView> self(this);
    if (self)
        showSnackbar(this, SnackbarRequest(m_l10n.copiedToClipboard(), std::nullopt, {}, 4000));
}

void DesktopCompanyAccountView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The page margin depends on the width of the view itself, which the filter on the panels does
    // not report.
    applyBreakpoints();
}

// Traced without a scroll bar: a view 840 wide gets margins of 30, a panel of 780 and an inner
// width of 732, so the tile is large and both boxes go below. At 900 the inner width is 792, which
// moves only the edit button beside the details. At 920 it is 812, and the information box moves
// beside the sign-out as well.
void DesktopCompanyAccountView::applyBreakpoints()
{
    const int margin = width() >= kWideWindow ? 30 : 16;
    // The stored margin starts at -1, so the first run sets the margins whatever the width is.
    if (margin != m_margin) {
        m_margin = margin;
        m_page->setContentsMargins(margin, margin, margin, margin);
    }
    // The panels' widths inside their own margins.
    const int inner = std::max(0, m_storePanel->width() - 2 * kPanelPadding);
    // Both panels fill the same column of the page, so the store panel's inner width also decides
    // the sign-out panel's layout further down.
    const int side = inner >= kLargeTileFrom ? 92 : 64;
    if (side != m_tileSide) {
        m_tileSide = side;
        m_tile->setFixedSize(side, side);
    }
    const bool editBeside = inner >= kButtonBesideFrom;
    // The stored choice starts as false, so a narrow first run would look like no change. The test
    // for an empty grid makes that run place the widgets too.
    if (editBeside != m_editBeside || !m_storeGrid->count()) {
        m_editBeside = editBeside;
        // Taking a widget out of the grid leaves it a child of the panel, so it is moved to
        // another cell and not destroyed. On the first run there is nothing to take out and the
        // calls do nothing.
        m_storeGrid->removeWidget(m_storeDetails);
        m_storeGrid->removeWidget(m_editBox);
        m_storeGrid->addWidget(m_storeDetails, 0, 0);
        if (editBeside)
            m_storeGrid->addWidget(m_editBox, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
        else
            m_storeGrid->addWidget(m_editBox, 1, 0);
        // Column 0 takes all spare width, which leaves a button in column 1 at its own size on the
        // right.
        m_storeGrid->setColumnStretch(0, 1);
    }
    const bool infoBeside = inner >= kInfoBesideFrom;
    // Needs the same empty-grid test as the store panel, since this choice starts as false too.
    if (infoBeside != m_infoBeside || !m_signOutGrid->count()) {
        m_infoBeside = infoBeside;
        m_signOutGrid->removeWidget(m_signOutColumn);
        m_signOutGrid->removeWidget(m_info);
        m_signOutGrid->addWidget(m_signOutColumn, 0, 0);
        if (infoBeside) {
            m_info->setFixedWidth(340);
            m_signOutGrid->addWidget(m_info, 0, 1);
        } else {
            // The fixed width of 340 set both the minimum and the maximum, so both are released
            // here; otherwise the box would stay 340 wide in its own row.
            m_info->setMinimumWidth(0);
            m_info->setMaximumWidth(QWIDGETSIZE_MAX);
            m_signOutGrid->addWidget(m_info, 1, 0);
        }
        m_signOutGrid->setColumnStretch(0, 1);
    }
}

} // namespace mesavo::ui
