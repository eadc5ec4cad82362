#pragma once

#include "settings/sections/company_section.h"
#include "settings/store_profile.h"

#include <QFrame>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

struct DesktopScope;

// What a store page save hands the store's data to. The null ones behave as if nobody were signed in: the
// online menu push sends nothing and the business-name sync fails with "auth_required".
struct StoreProfilePushes {
    std::function<QCoro::Task<>()> onlineMenuProfile;
    std::function<QCoro::Task<>(QString businessName)> businessNameSync;
    static StoreProfilePushes nulls();
};

// The store's data on a page of its own, checked as a form; a save writes the keys in one batch, pushes the
// profile to the online menu and the name to the company account, then closes the page with yes.
class StoreSettingsScreen : public QFrame {
    Q_OBJECT
public:
    StoreSettingsScreen(const DesktopScope& scope, QWidget* parent = nullptr, StoreProfilePushes pushes = StoreProfilePushes::nulls(),
                        StoreImagePicker picker = {});

    // Yes once a save closed the page.
    bool savedResult() const { return m_saved; }
    bool isSaving() const { return m_saving; }
    QCoro::Task<> save();
    QCoro::Task<> pickImage(bool cover);
    void removeImage(bool cover);

    // The field checks: an empty text when accepted, else the message.
    static QString nameError(const AppLocalizations& t, const QString& text);
    static QString phoneError(const AppLocalizations& t, const QString& text);
    static QString addressError(const AppLocalizations& t, const QString& text);

Q_SIGNALS:
    void saved();

private:
    void render();
    void readFields();
    bool validate();

    const DesktopScope& m_scope;
    StoreProfilePushes m_pushes;
    StoreImagePicker m_picker;
    settings::StoreProfile m_profile;
    bool m_logoRemoved = false;
    bool m_coverRemoved = false;
    bool m_saving = false;
    bool m_saved = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QLabel* m_nameError = nullptr;
    QLabel* m_phoneError = nullptr;
    QLabel* m_addressError = nullptr;
    QPushButton* m_save = nullptr;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace mesavo::ui
