#pragma once

// The online store's first setup in five steps (public address, business data, service modes, payments and
// hours, review), ending in the publication of the current catalog with the setup. The rules are
// OnlineSetupForm's; this is the screen, the slug and address checks and the final publication.

#include "online/online_setup_form.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
class PreferenceStore;
}
namespace mesavo::online {
class OnlineMenuService;
}

namespace mesavo::ui {

class OnlineMenuSetupWizard : public QWidget {
    Q_OBJECT
public:
    // Opens the business data and completes when they are closed.
    using BusinessAction = std::function<QCoro::Task<>(QWidget* from)>;

    OnlineMenuSetupWizard(const AppLocalizations& l10n, AppState& state, PreferenceStore& store, online::OnlineMenuService& service,
                          BusinessAction business, QWidget* parent = nullptr);
    ~OnlineMenuSetupWizard() override;

    const online::OnlineSetupForm& form() const { return m_form; }
    bool slugChecking() const { return m_slugChecking; }
    bool publishing() const { return m_publishing; }
    const std::optional<QString>& message() const { return m_message; }

Q_SIGNALS:
    void rendered();

private:
    void render();
    QWidget* stepWidget(QWidget* parent);
    QWidget* slugStep(QWidget* parent);
    QWidget* businessStep(QWidget* parent);
    QWidget* modesStep(QWidget* parent);
    QWidget* paymentsStep(QWidget* parent);
    QWidget* reviewStep(QWidget* parent);
    void slugEdited(const QString& text);
    void showSlugState();
    void saveDraft();
    QCoro::Task<> checkSlug();
    QCoro::Task<bool> validateAddress();
    QCoro::Task<> next();
    QCoro::Task<> finish();
    QCoro::Task<> editBusiness();
    void redraw();

    const AppLocalizations& m_l10n;
    AppState& m_state;
    PreferenceStore& m_store;
    online::OnlineMenuService& m_service;
    BusinessAction m_business;
    online::OnlineSetupForm m_form;
    bool m_slugChecking = false;
    bool m_addressValidating = false;
    std::optional<QString> m_addressError;
    bool m_publishing = false;
    std::optional<QString> m_message;
    bool m_messageGood = false; // the message says the setup went through
    QTimer* m_debounce;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    QPointer<QLabel> m_slugIcon;
    QPointer<QLabel> m_slugLine;
    QPointer<QLabel> m_addressLine;
    QPointer<QLabel> m_addressErrorLabel;
    QPointer<QLineEdit> m_addressField;
    QPointer<QWidget> m_publishButton;
    bool m_serviceBusy = false;
    quint64 m_serviceListener = 0;
};

} // namespace mesavo::ui
