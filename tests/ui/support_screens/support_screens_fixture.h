/*
 * Sets up a fake cloud server, a cloud app talking to it and one company account, then offers
 * helpers to seed data and drive widgets. The constructor leaves the account signed out; a test
 * calls signIn() for a session, seeds with putTicket() and putMessage(), and parents its screen to
 * the widget from host(). The lookup helpers then search the application's live top-level widgets.
 * Seeding and sign-in share one server and one uid, so seeded tickets belong to the account that
 * signs in.
 */
#pragma once

#include "../shell/shell_fixture.h"

#include "cloud/cloud_app.h"
#include "cloud/cloud_auth.h"
#include "cloud/cloud_value.h"
#include "cloud/firestore_document_store.h"
#include "cloud/secret_store.h"
#include "cloud/url_launcher.h"
#include "kit/confirm_dialog.h"
#include "kit/detached_task.h"
#include "kit/snackbar.h"
#include "support/cloud/fake_cloud_server.h"
#include "support/cloud/fake_company_functions.h"
#include "support/company/company_account_session_service.h"
#include "support/identity/store_identity_service.h"
#include "support/task_wait.h"
#include "support/tickets/support_ticket_detail_screen.h"
#include "support/test_timing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <qcoro/qcorotimer.h>

namespace mesavo::ui::test {

// An answer the test releases when it wants.
struct SupportHeldAnswer {
    bool released = false;
    bool fail = false;
    int waiting = 0;
    // Polls every millisecond, suspending in between so the event loop keeps running. fail is read
    // only after release, so a test can choose the outcome that late. waiting drops before the
    // throw, so it falls back on both paths. The struct must outlive its waiters, since the
    // suspended coroutine reads its members.
    QCoro::Task<void> wait()
    {
        ++waiting;
        while (!released)
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        --waiting;
        if (fail)
            throw std::runtime_error("held answer failed");
    }
};

// Records the links it is asked to open and answers as told.
class SupportRecordingLauncher : public cloud::UrlLauncher {
public:
    QCoro::Task<bool> launch(QString url) override
    {
        links.append(url);
        co_return answer;
    }
    QStringList links;
    bool answer = true;
};

// The foreground as the test sets it.
class SupportTestForeground : public ApplicationForeground {
public:
    bool active() const override { return isActive; }
    // Emits changed() even when the value stays the same.
    void set(bool value)
    {
        isActive = value;
        Q_EMIT changed();
    }
    bool isActive = true;
};

// A shell state, a cloud app over a fresh fake backend with one signed-in company account, and the
// helpers the support screens' tests share.
class SupportScreensFixture : public ShellFixture {
protected:
    using Json = nlohmann::ordered_json;

    SupportScreensFixture()
    {
        server.start();
        cloud = std::make_unique<cloud::CloudApp>(server.cloudConfig(), secrets);
        mesavo::test::waitOrThrow(cloud->ensureInitialized());
        // A 2 ms base keeps tests that run into retries short.
        cloud->firestore().setRetryBaseDelay(std::chrono::milliseconds(2));
        functions.install();
        uid = server.addUser(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1"), QStringLiteral("Dona"));
        // Must equal the id signIn() writes under kStoreIdKey, so that the fake functions and the
        // local store name the same store.
        functions.storeOf(uid).id = QStringLiteral("company_store_abcdefghij_0001");
        functions.storeOf(uid).name = QStringLiteral("Pizzaria Bella");
    }

    void signIn()
    {
        mesavo::test::waitOrThrow(cloud->auth().signIn(QStringLiteral("dona@pizza.com"), QStringLiteral("segredo1")));
        // Needs the finished sign-in above, because it marks currentUser().
        support::CompanyAccountSessionService(cloud->auth(), store).mark(cloud->auth().currentUser());
        store.setString(QString::fromLatin1(support::kStoreIdKey), QStringLiteral("company_store_abcdefghij_0001"));
    }

    std::unique_ptr<QWidget> host(int width = 1180, int height = 820)
    {
        auto root = std::make_unique<QWidget>();
        root->resize(width, height);
        SnackbarHost::install(root.get());
        root->show();
        return root;
    }

    QString ticketPath(const QString& id) const { return QStringLiteral("support_users/%1/tickets/%2").arg(uid, id); }

    // extra is merged last, so a "status" in it replaces the status argument. Integers are sent as
    // strings, as Firestore's REST format encodes them.
    void putTicket(const QString& id, const QString& subject, const QString& status = QStringLiteral("aberto"), qint64 updated = 1000,
                   Json extra = Json::object())
    {
        Json fields{{"subject", {{"stringValue", subject.toStdString()}}},
                    {"status", {{"stringValue", status.toStdString()}}},
                    {"storeName", {{"stringValue", "Pizzaria Bella"}}},
                    {"updatedAt", {{"integerValue", std::to_string(updated)}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            fields[it.key()] = it.value();
        server.putDocument(ticketPath(id), fields);
    }

    // Writes one document below the ticket, such as tickets/ABC123/messages/m1; the ticket
    // document itself has to come from putTicket().
    void putMessage(const QString& ticketId, const QString& id, const QString& sender, const QString& text, qint64 created,
                    Json extra = Json::object())
    {
        Json fields{{"senderType", {{"stringValue", sender.toStdString()}}},
                    {"text", {{"stringValue", text.toStdString()}}},
                    {"createdAt", {{"integerValue", std::to_string(created)}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            fields[it.key()] = it.value();
        server.putDocument(ticketPath(ticketId) + QStringLiteral("/messages/") + id, fields);
    }

    // Keeps processing events while it waits. A timeout returns false and fails nothing by itself,
    // so the caller has to check the result where it matters.
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, mesavo::test::scaled(ms)); }

    // Returns the first match, hidden widgets included, or null. Each top-level widget is tried
    // before its descendants.
    template <typename T = QWidget>
    static T* anywhere(const QString& name)
    {
        for (auto* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name && qobject_cast<T*>(top))
                return qobject_cast<T*>(top);
            if (auto* found = top->findChild<T*>(name))
                return found;
        }
        return nullptr;
    }

    // ASSERT_NE returns from this helper only, so the calling test runs on after a missing button.
    static void press(const QString& name)
    {
        auto* button = anywhere<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }

    // Hidden dialogs are skipped, so one that was dismissed but still exists is not taken for the
    // current question.
    static ConfirmDialog* question()
    {
        for (auto* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<ConfirmDialog*>(top); dialog && dialog->isVisible())
                return dialog;
            for (auto* dialog : top->findChildren<ConfirmDialog*>())
                if (dialog->isVisible())
                    return dialog;
        }
        return nullptr;
    }

    // The snack bar text shown over the widget's window, or empty.
    static QString snackbarText(QWidget* from)
    {
        auto* snackbarHost = SnackbarHost::find(from);
        return snackbarHost && snackbarHost->isShowing() ? snackbarHost->message() : QString();
    }

    // Order matters: functions is built from server, and cloud, declared after both, is destroyed
    // before them.
    mesavo::test::FakeCloudServer server;
    mesavo::test::FakeCompanyFunctions functions{server};
    std::shared_ptr<cloud::MemorySecretStore> secrets = std::make_shared<cloud::MemorySecretStore>();
    std::unique_ptr<cloud::CloudApp> cloud;
    QString uid;
};

} // namespace mesavo::ui::test
