#pragma once

// What the online ordering client needs of the company account: the marked account, its ID token, and one
// signal for any change of the account or of the sign-in. The company-account area binds the real one.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace mesavo::online {

struct CompanyAccountUser {
    QString uid;
    bool operator==(const CompanyAccountUser&) const = default;
};

class CompanyAccountPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The signed-in user when it is the marked company account, else none; never throws.
    virtual std::optional<CompanyAccountUser> currentUser() const = 0;
    // The signed-in user's ID token; throws when there is none.
    virtual QCoro::Task<QString> idToken(bool forceRefresh) = 0;

Q_SIGNALS:
    void changed();
};

// No company account: the client asks the user to sign in.
class NullCompanyAccountPort : public CompanyAccountPort {
    Q_OBJECT
public:
    using CompanyAccountPort::CompanyAccountPort;
    std::optional<CompanyAccountUser> currentUser() const override { return std::nullopt; }
    QCoro::Task<QString> idToken(bool) override;
};

} // namespace mesavo::online
