#pragma once

#include "fake_desktop_services.h"
#include "kit/desktop_fonts.h"
#include "l10n/app_localizations_lookup.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace mesavo::ui::test {

// A state on an empty store in a scratch folder, fake services and a fake window: what every shell and
// gate test builds its screen on.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture()
        : locale(QStringLiteral("pt_BR"), QStringLiteral("pt_BR")), store(dataDir.filePath(QStringLiteral("prefs.sqlite"))),
          state(store), l10n(lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")))),
          scope{state, store, *l10n, fakes.services(), window, [this](const QString& label) { transitions.append(label); }}
    {
        DesktopFonts::load(DesktopFonts::defaultFolder());
    }

    ~ShellFixture() override
    {
        // Screens go before the state they hold; late deletions run now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void completeSetup()
    {
        QCoro::waitFor(state.markSetupWizardCompleted());
    }

    // Runs queued work (detached tasks, queued commands, deferred deletions).
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    template <typename T = QWidget>
    static T* find(const QObject* root, const QString& name)
    {
        return root->findChild<T*>(name);
    }

    mesavo::test::TempDataDir dataDir;
    mesavo::test::ScopedLocale locale;
    PreferenceStore store;
    AppState state;
    std::unique_ptr<AppLocalizations> l10n;
    FakeServices fakes;
    FakeWindowControl window;
    DesktopScope scope;
    QStringList transitions;
};

} // namespace mesavo::ui::test
