#pragma once

// The company account's sign-in and create-account form. Checks run on submit only.

#include <QDialog>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

struct CompanyProfileCredentials {
    QString email;    // trimmed
    QString password; // as typed, never kept
    bool createAccount = false;
};

class CompanyProfileAuthDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 430;

    explicit CompanyProfileAuthDialog(const AppLocalizations& l10n, QWidget* parent = nullptr);
    ~CompanyProfileAuthDialog() override;

    // Opens over the parent's window; none when it is dismissed.
    static QCoro::Task<std::optional<CompanyProfileCredentials>> ask(QWidget* parent, const AppLocalizations& l10n);

    bool createMode() const { return m_create; }
    void setCreateMode(bool create);
    const std::optional<CompanyProfileCredentials>& result() const { return m_result; }
    // The two checks: an empty text when accepted, else the message.
    static QString emailError(const AppLocalizations& l10n, const QString& text);
    static QString passwordError(const AppLocalizations& l10n, const QString& text);
    void submit();

private:
    void refreshMode();
    void setPasswordHidden(bool hidden);

    const AppLocalizations& m_l10n;
    bool m_create = false;
    bool m_hidden = true;
    std::optional<CompanyProfileCredentials> m_result;
    QLabel* m_title = nullptr;
    QPushButton* m_signInSegment = nullptr;
    QPushButton* m_createSegment = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLabel* m_passwordHelp = nullptr;
    QLabel* m_emailError = nullptr;
    QLabel* m_passwordError = nullptr;
    QToolButton* m_visibility = nullptr;
    QPushButton* m_submit = nullptr;
};

} // namespace mesavo::ui
