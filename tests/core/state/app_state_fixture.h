#pragma once

#include "app_state_test_doubles.h"

#include "state/app_state.h"
#include "state/store/preference_keys.h"
#include "state/state_trace.h"

#include "support/test_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace mesavo::test {

// A store on disk, the doubles, and a state built over them once the test has seeded the store.
class AppStateFixture : public ::testing::Test {
protected:
    TempDataDir dir;
    ScopedLocale locale{QStringLiteral("pt_BR")};
    ScopedCurrency currency{std::nullopt};
    PreferenceStore store{dir.filePath(QStringLiteral("prefs.sqlite"))};
    FakePorts fakes;
    std::unique_ptr<AppState> state;
    QStringList traces;
    StateTraceSink previousSink = setStateTraceSink([this](const QString& line) {
        traces.append(line);
        // The report engine's one trace line: where it stands among the consumers of a change.
        if (line == QStringLiteral("[ReportsManager] Cache invalidado"))
            journal()->append(QStringLiteral("reports:invalidate"));
    });

    ~AppStateFixture() override { setStateTraceSink(previousSink); }

    Journal journal() { return fakes.journal; }

    AppState& build()
    {
        state = std::make_unique<AppState>(store, fakes.ports());
        state->addListener([this] { journal()->append(QStringLiteral("notify")); });
        return *state;
    }
    AppState& buildAndLoad()
    {
        build();
        QCoro::waitFor(state->initialize());
        drain();
        journal()->clear();
        return *state;
    }
    // Lets queued stream events and started-not-awaited work run.
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    static GenericOrderPtr order(const QString& id, GenericOrderType type = GenericOrderType::mesa,
                                 GenericOrderStatus status = GenericOrderStatus::open)
    {
        return std::make_shared<GenericOrder>(id, QStringLiteral("Mesa ") + id, type, status);
    }
    static GenericOrderItem line(const QString& productId, int quantity, double unitPrice, bool served = false)
    {
        GenericOrderItem item;
        item.productId = productId;
        item.quantity = quantity;
        item.unitPrice = unitPrice;
        item.served = served;
        return item;
    }
};

} // namespace mesavo::test
