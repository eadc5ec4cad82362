#pragma once

// The desktop layout of the signed-in company account: the store the account holds, its id to copy, the
// way to the store data, a refresh and the sign-out. It keeps nothing: the screen rebuilds it with new inputs.

#include "support/company/company_profile_service.h"

#include <QFrame>
#include <functional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class DesktopCompanyAccountView : public QFrame {
    Q_OBJECT
public:
    struct Inputs {
        support::CompanyProfile profile;
        bool loading = false;
        std::function<void()> onRefresh;
        std::function<void()> onEditBusiness;
        std::function<void()> onSignOut;
    };

    static constexpr int kWideWindow = 700;
    static constexpr int kLargeTileFrom = 550;
    static constexpr int kButtonBesideFrom = 780;
    static constexpr int kInfoBesideFrom = 800;

    DesktopCompanyAccountView(const AppLocalizations& l10n, Inputs inputs, QWidget* parent = nullptr);

    // Up to 18 characters whole; longer: the first 10, "…" and the last 4.
    static QString shortStoreId(const QString& id);
    void copyStoreId();

    // What the breakpoints chose, for tests.
    int pageMargin() const { return m_margin; }
    int storeTileSide() const { return m_tileSide; }
    bool editButtonBeside() const { return m_editBeside; }
    bool infoBeside() const { return m_infoBeside; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyBreakpoints();

    const AppLocalizations& m_l10n;
    Inputs m_inputs;
    QVBoxLayout* m_page = nullptr;
    QFrame* m_storePanel = nullptr;
    QFrame* m_signOutPanel = nullptr;
    QFrame* m_tile = nullptr;
    QGridLayout* m_storeGrid = nullptr;
    QWidget* m_storeDetails = nullptr;
    QWidget* m_editBox = nullptr;
    QGridLayout* m_signOutGrid = nullptr;
    QWidget* m_signOutColumn = nullptr;
    QWidget* m_info = nullptr;
    int m_margin = -1;
    int m_tileSide = 0;
    bool m_editBeside = false;
    bool m_infoBeside = false;
};

} // namespace mesavo::ui
