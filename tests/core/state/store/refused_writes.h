#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>
#include <optional>

namespace mesavo::test {

// Makes a store's file refuse writes as a full disk would: from another connection, triggers abort every
// insert, update and delete of the store's tables (or only those of one key) inside the store's own
// transaction, until this goes.
class RefusedWrites {
public:
    explicit RefusedWrites(const QString& path, std::optional<QString> key = std::nullopt)
        : m_name(QStringLiteral("refused_writes_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        for (const char* table : {"prefs", "pref_list"}) {
            for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
                const QString name = QStringLiteral("refuse_%1_%2").arg(QLatin1String(table), QLatin1String(op)).toLower();
                const QString row = QLatin1String(op) == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
                const QString when = key ? QStringLiteral(" WHEN %1.key = '%2'").arg(row, *key) : QString();
                run(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3%4 BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                        .arg(name, QLatin1String(op), QLatin1String(table), when));
                m_triggers << name;
            }
        }
    }
    ~RefusedWrites()
    {
        for (const auto& name : m_triggers)
            run(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;

private:
    void run(const QString& sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    QString m_name;
    QStringList m_triggers;
};

} // namespace mesavo::test
