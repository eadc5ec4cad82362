/*
 * Builds the form that collects an e-mail and password for either signing in or creating an
 * account, and hands them back without contacting a server. ask() opens the dialog and waits;
 * submit() checks both fields, fills m_result and accepts, and ask() copies that result out before
 * the dialog deletes itself. The mode lives in m_create and the password's visibility in m_hidden,
 * and each has one function that brings the widgets in line with it. A dismissed dialog leaves the
 * result empty.
 */
#include "support/company/company_profile_auth_dialog.h"

#include "kit/desktop_theme.h"
#include "support/company/company_style.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/material_icon.h"
#include "l10n/app_localizations.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace company_auth_detail {

QLabel* authLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent)
{
    return company_style::label(text, size, weight, color, parent);
}

// Starts hidden, and a hidden widget takes no room in a box layout, so the form has no gap under a
// field until showAuthError() gives the label a text.
QLabel* authErrorLabel(const QString& name, QWidget* parent)
{
    auto* label = authLabel(QString(), 12, 600, QColor(0xC6, 0x28, 0x28), parent);
    label->setObjectName(name);
    label->hide();
    return label;
}

void showAuthError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace company_auth_detail

using namespace company_auth_detail;

CompanyProfileAuthDialog::CompanyProfileAuthDialog(const AppLocalizations& l10n, QWidget* parent) : QDialog(parent), m_l10n(l10n)
{
    setObjectName(QStringLiteral("company-auth-dialog"));
    setWindowTitle(l10n.desktopNavCompanyAccount());
    setModal(true);
    setMaximumWidth(kMaxWidth);
    resize(kMaxWidth, 560);
    setStyleSheet(QStringLiteral("#company-auth-dialog { background: white; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("company-auth-scroll"));
    // Makes the body follow the viewport's width, so with the horizontal bar off a low window
    // scrolls vertically instead of cutting off the buttons.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("company-auth-body"));
    body->setStyleSheet(QStringLiteral("#company-auth-body { background: white; }"));
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* tile = new QFrame(body);
    tile->setFixedSize(48, 48);
    tile->setStyleSheet(QStringLiteral("background: rgba(185, 76, 45, 30); border-radius: 14px;"));
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->addWidget(new IconLabel(MaterialIcon::businessCenter, 26, company_style::kBrand, tile), 0, Qt::AlignCenter);
    header->addWidget(tile);
    m_title = authLabel(QString(), 20, 800, company_style::kInk, body);
    m_title->setObjectName(QStringLiteral("company-auth-title"));
    header->addWidget(m_title, 1);
    column->addLayout(header);

    auto* segments = new QFrame(body);
    segments->setObjectName(QStringLiteral("company-auth-segments"));
    segments->setStyleSheet(QStringLiteral("#company-auth-segments { background: #F3ECE8; border-radius: 12px; }"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(4, 4, 4, 4);
    segmentRow->setSpacing(4);
    m_signInSegment = new QPushButton(l10n.companyAuthSignIn(), segments);
    m_signInSegment->setObjectName(QStringLiteral("company-auth-mode-signin"));
    m_createSegment = new QPushButton(l10n.companyAuthCreateAccount(), segments);
    m_createSegment->setObjectName(QStringLiteral("company-auth-mode-create"));
    for (auto* segment : {m_signInSegment, m_createSegment}) {
        segment->setCheckable(true);
        segment->setMinimumHeight(36);
        segment->setCursor(Qt::PointingHandCursor);
        segmentRow->addWidget(segment, 1);
    }
    // A click has already toggled the checkable button by the time this runs. setCreateMode() sets
    // both checked states again, so clicking the segment that is already active does not leave it
    // unchecked.
    connect(m_signInSegment, &QPushButton::clicked, this, [this] { setCreateMode(false); });
    connect(m_createSegment, &QPushButton::clicked, this, [this] { setCreateMode(true); });
    column->addWidget(segments);

    column->addWidget(authLabel(l10n.companyAuthEmailLabel(), 13, 700, company_style::kInk, body));
    m_email = new QLineEdit(body);
    m_email->setObjectName(QStringLiteral("company-auth-email"));
    m_email->setPlaceholderText(l10n.companyAuthEmailHint());
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setMinimumHeight(44);
    // m_password does not exist yet at this point. The lambda captures this and reads the member
    // when Return is pressed, by which time the constructor has created the field.
    connect(m_email, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(Qt::TabFocusReason); });
    column->addWidget(m_email);
    m_emailError = authErrorLabel(QStringLiteral("company-auth-email-error"), body);
    column->addWidget(m_emailError);

    m_passwordLabel = authLabel(QString(), 13, 700, company_style::kInk, body);
    m_passwordLabel->setObjectName(QStringLiteral("company-auth-password-label"));
    column->addWidget(m_passwordLabel);
    auto* passwordRow = new QHBoxLayout();
    passwordRow->setSpacing(6);
    m_password = new QLineEdit(body);
    m_password->setObjectName(QStringLiteral("company-auth-password"));
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_password->setMinimumHeight(44);
    connect(m_password, &QLineEdit::returnPressed, this, &CompanyProfileAuthDialog::submit);
    passwordRow->addWidget(m_password, 1);
    m_visibility = new QToolButton(body);
    m_visibility->setObjectName(QStringLiteral("company-auth-visibility"));
    m_visibility->setProperty(variant::property, variant::icon);
    m_visibility->setFixedSize(40, 40);
    connect(m_visibility, &QToolButton::clicked, this, [this] { setPasswordHidden(!m_hidden); });
    passwordRow->addWidget(m_visibility);
    column->addLayout(passwordRow);
    m_passwordHelp = authLabel(l10n.companyAuthPasswordHelp(), 12, 500, company_style::kMuted, body);
    m_passwordHelp->setObjectName(QStringLiteral("company-auth-password-help"));
    column->addWidget(m_passwordHelp);
    m_passwordError = authErrorLabel(QStringLiteral("company-auth-password-error"), body);
    column->addWidget(m_passwordError);

    column->addSpacing(4);
    m_submit = new QPushButton(body);
    m_submit->setObjectName(QStringLiteral("company-auth-submit"));
    m_submit->setProperty(variant::property, variant::filled);
    m_submit->setFixedHeight(52);
    // Push buttons in a dialog are auto-default unless told otherwise. Return in the password
    // field already reaches submit() through returnPressed, so this button must not answer the
    // same key press as the dialog's default.
    m_submit->setDefault(false);
    m_submit->setAutoDefault(false);
    connect(m_submit, &QPushButton::clicked, this, &CompanyProfileAuthDialog::submit);
    column->addWidget(m_submit);
    auto* later = new QPushButton(l10n.uiAgoraNao(), body);
    later->setObjectName(QStringLiteral("company-auth-later"));
    later->setProperty(variant::property, variant::text);
    later->setAutoDefault(false);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(later, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Both write to widgets created above through pointers that start out null, so they have to
    // stay after the last of them.
    setPasswordHidden(true);
    refreshMode();
}

CompanyProfileAuthDialog::~CompanyProfileAuthDialog()
{
    // The typed password goes with the dialog.
    if (m_password)
        m_password->clear();
}

// Looks only for an @ in the trimmed text, so "ana@loja" passes and "ana" does not; whether the
// account exists is left to the caller's sign-in.
QString CompanyProfileAuthDialog::emailError(const AppLocalizations& l10n, const QString& text)
{
    return text.trimmed().contains(QLatin1Char('@')) ? QString() : l10n.companyAuthEmailInvalid();
}

// Counts the text as typed, spaces included, in both modes: "abc12" with 5 characters is refused
// and "abc123" with 6 is accepted.
QString CompanyProfileAuthDialog::passwordError(const AppLocalizations& l10n, const QString& text)
{
    return text.size() < 6 ? l10n.companyAuthPasswordShort() : QString();
}

void CompanyProfileAuthDialog::setCreateMode(bool create)
{
    m_create = create;
    refreshMode();
}

void CompanyProfileAuthDialog::refreshMode()
{
    m_title->setText(m_create ? m_l10n.companyAuthCreateTitle() : m_l10n.companyAuthSignInTitle());
    m_signInSegment->setChecked(!m_create);
    m_createSegment->setChecked(m_create);
    const QString on = QStringLiteral("QPushButton { background: white; color: #B94C2D; border: none; border-radius: 9px;"
                                      " font-weight: 800; font-size: 14px; }");
    const QString off = QStringLiteral("QPushButton { background: transparent; color: #736A66; border: none; border-radius: 9px;"
                                       " font-weight: 600; font-size: 14px; }");
    // Style sheets, not the checked state, draw the selected look: the texts above have no
    // :checked rule, so both buttons need a new sheet on each change.
    m_signInSegment->setStyleSheet(m_create ? off : on);
    m_createSegment->setStyleSheet(m_create ? on : off);
    m_passwordLabel->setText(m_create ? m_l10n.companyAuthNewPassword() : m_l10n.companyAuthPassword());
    m_passwordHelp->setVisible(m_create);
    m_submit->setText(m_create ? m_l10n.companyAuthCreateSubmit() : m_l10n.companyAuthSignInSubmit());
    m_submit->setIcon(makeIcon(m_create ? MaterialIcon::personAdd : MaterialIcon::login, Qt::white, 20));
}

void CompanyProfileAuthDialog::setPasswordHidden(bool hidden)
{
    m_hidden = hidden;
    m_password->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    // The icon and tooltip name what the next click does, not the present state: while the text is
    // hidden they offer to show it.
    m_visibility->setIcon(makeIcon(hidden ? MaterialIcon::visibility : MaterialIcon::visibilityOff, company_style::kMuted, 20));
    m_visibility->setToolTip(hidden ? m_l10n.companyAuthShowPassword() : m_l10n.companyAuthHidePassword());
}

void CompanyProfileAuthDialog::submit()
{
    const QString emailProblem = emailError(m_l10n, m_email->text());
    const QString passwordProblem = passwordError(m_l10n, m_password->text());
    // Both labels are updated before the early return, so two bad fields show two messages at once
    // and a field that is now right loses its old one.
    showAuthError(m_emailError, emailProblem);
    showAuthError(m_passwordError, passwordProblem);
    if (!emailProblem.isEmpty() || !passwordProblem.isEmpty())
        return;
    // Set before accept(), because ask() copies m_result in its accepted handler. The e-mail is
    // trimmed as in the check, while the password keeps its spaces: " ana@loja " is passed on as
    // "ana@loja".
    m_result = CompanyProfileCredentials{m_email->text().trimmed(), m_password->text(), m_create};
    accept();
}

QCoro::Task<std::optional<CompanyProfileCredentials>> CompanyProfileAuthDialog::ask(QWidget* parent, const AppLocalizations& l10n)
{
    // Parented to the window and not to the given widget, so the dialog survives if that widget is
    // deleted while the form is open.
    auto* dialog = new CompanyProfileAuthDialog(l10n, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The coroutine and the handler share this holder, which outlives the dialog that deletes
    // itself on close. It starts empty and is filled only on acceptance. The result() called below
    // is the class's own and hides QDialog's int of the same name.
    auto result = std::make_shared<std::optional<CompanyProfileCredentials>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, result] { *result = dialog->result(); });
    QPointer<QDialog> guard(dialog);
    dialog->open();
    DialogFinished finished{guard};
    co_await finished;
    co_return *result;
}

} // namespace mesavo::ui
