#pragma once

// The desktop support page's two dialogs: the new-ticket composer and the reopen request. Neither closes
// while its request runs; both ask before typed text is dropped (Escape and the window's close ask too).

#include "kit/rounded_dialog.h"
#include "settings/app_version_info.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::support {
class DesktopSupportController;
}

namespace mesavo::ui {

// A text box that takes at most limit characters: typed and pasted text beyond it is cut off.
void limitPlainText(QPlainTextEdit* edit, int limit);

// What both dialogs share: no close while the request runs, and a question before typed text goes. The cancel button,
// Escape and the window's close all run requestClose.
class SupportDraftDialog : public RoundedDialog {
    Q_OBJECT
public:
    bool sending() const { return m_sending; }
    // Asks first when anything is typed; nothing while sending.
    QCoro::Task<> requestClose();
    void reject() override;

protected:
    SupportDraftDialog(const AppLocalizations& l10n, QString discardQuestion, const char* closeLog, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;
    virtual bool hasDraft() const = 0;
    void markSending(bool sending) { m_sending = sending; }
    // Closes for good, past the question.
    void finish(int result);
    void closeOnRequest();

    const AppLocalizations& m_l10n;

private:
    QString m_discardQuestion;
    const char* m_closeLog;
    bool m_sending = false;
    bool m_asking = false;
    bool m_closing = false;
};

class DesktopTicketComposer : public SupportDraftDialog {
    Q_OBJECT
public:
    static constexpr int kSubjectLimit = 140;
    static constexpr int kMessageLimit = 4000;

    // versionLoader: the build's when empty.
    DesktopTicketComposer(const AppLocalizations& l10n, support::DesktopSupportController& controller,
                          settings::AppVersionLoader versionLoader, QWidget* parent);

    // The new ticket's id, after a successful creation.
    const std::optional<QString>& createdId() const { return m_createdId; }
    static QString failureLine(const AppLocalizations& l10n);

    QCoro::Task<> send();

protected:
    bool hasDraft() const override;

private:
    void setSending(bool sending);
    void showError(const std::optional<QString>& error);

    QPointer<support::DesktopSupportController> m_controller;
    settings::AppVersionLoader m_versionLoader;
    QLineEdit* m_subject = nullptr;
    QLabel* m_subjectCounter = nullptr;
    QLabel* m_subjectError = nullptr;
    QComboBox* m_category = nullptr;
    QComboBox* m_priority = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_messageCounter = nullptr;
    QLabel* m_messageError = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_submit = nullptr;
    std::optional<QString> m_createdId;
};

class DesktopReopenDialog : public SupportDraftDialog {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<void>(QString reason)>;
    static constexpr int kReasonLimit = 4000;

    DesktopReopenDialog(const AppLocalizations& l10n, Submit onSubmit, QWidget* parent);

    static QString failureLine(const AppLocalizations& l10n);

    QCoro::Task<> send();

protected:
    bool hasDraft() const override;

private:
    void setSending(bool sending);

    Submit m_onSubmit;
    QPlainTextEdit* m_reason = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_submit = nullptr;
};

// Open the dialog over the parent, not closed by a click outside it, and complete when it closes: the new
// ticket's id, or none.
QCoro::Task<std::optional<QString>> openDesktopTicketComposer(QWidget* parent, const AppLocalizations& l10n,
                                                              support::DesktopSupportController& controller,
                                                              settings::AppVersionLoader versionLoader = {});
QCoro::Task<void> openDesktopReopenDialog(QWidget* parent, const AppLocalizations& l10n, DesktopReopenDialog::Submit onSubmit);

} // namespace mesavo::ui
