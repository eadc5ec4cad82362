#pragma once

#include "settings/store_profile.h"

#include <QFrame>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLineEdit;

namespace mesavo::ui {

struct DesktopScope;

// Picks one image file; none when cancelled. The program's is a file dialog limited to image files.
using StoreImagePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, bool cover)>;
StoreImagePicker fileDialogImagePicker();

// The store's own data: name, phone, address, logo and menu cover, written in one batch on save. A removed
// image's file goes only once the save no longer names it.
class CompanySection : public QFrame {
    Q_OBJECT
public:
    CompanySection(const DesktopScope& scope, bool desktopMode, QWidget* parent = nullptr, StoreImagePicker picker = {});

    bool isSaving() const { return m_saving; }
    const settings::StoreProfile& profile() const { return m_profile; }
    QCoro::Task<> save();
    QCoro::Task<> pickImage(bool cover);
    void removeImage(bool cover);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void readFields();
    QWidget* imageRow(bool cover, QWidget* parent);

    const DesktopScope& m_scope;
    const bool m_desktop;
    StoreImagePicker m_picker;
    settings::StoreProfile m_profile;
    bool m_saving = false;
    bool m_logoRemoved = false;
    bool m_coverRemoved = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_address = nullptr;
    QBoxLayout* m_pair = nullptr;
    QBoxLayout* m_root = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace mesavo::ui
