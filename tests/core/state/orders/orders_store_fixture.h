#pragma once

#include "state/orders/orders_repository.h"
#include "state/store/preference_store.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mesavo::test {

// A store file of its own, reopened as a new start would: the orders read back from disk.
class OrdersStoreFixture : public ::testing::Test {
protected:
    TempDataDir dir;
    QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(path);

    OrdersSnapshot reopen()
    {
        store.reset();
        store = std::make_unique<PreferenceStore>(path);
        return QCoro::waitFor(OrdersRepository(*store).load());
    }
};

} // namespace mesavo::test
