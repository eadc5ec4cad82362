/*
 * Checks the customer search of a new order and the lines shown for a customer. The search trims
 * the query and ignores case; the lines are built from name, address, number and phone, with
 * fallbacks where these are blank. Both tests run a table of cases in a loop.
 */
#include "orders/creation/customer_search.h"

#include <gtest/gtest.h>

namespace mesavo::test {
namespace {

Customer searchTestCustomer(const char* id, const char* name, const char* address = "", const char* number = "",
                            const char* phone = "")
{
    Customer c;
    c.id = QString::fromUtf8(id);
    c.name = QString::fromUtf8(name);
    c.address = QString::fromUtf8(address);
    c.number = QString::fromUtf8(number);
    c.phone = QString::fromUtf8(phone);
    return c;
}

QStringList customerIdsOf(const QList<Customer>& customers)
{
    QStringList ids;
    for (const auto& c : customers)
        ids.append(c.id);
    return ids;
}

TEST(CustomerSearchTest, Queries)
{
    const QList<Customer> customers{
        searchTestCustomer("mariana", "Mariana", "Rua B", "10"),
        searchTestCustomer("phone", "Pedro", "Av. Brasil", "3", "(11) 99876-5432"),
        searchTestCustomer("number", "Lia", "Rua C", "A-9876"),
        searchTestCustomer("joao", "Joao", "Travessa Sul", "1"),
        searchTestCustomer("dash", "Ana-Lu", "", "", "11-2222"),
    };
    struct Case {
        const char* name;
        QString query;
        QStringList expected;
    };
    // Digits in a query are also compared with the phone's digits alone: "(11) 9987" becomes
    // 119987, the start of 11998765432. A "-" has no digits, so it is looked for as text and finds
    // "A-9876" and "Ana-Lu", but not the dash in Pedro's phone.
    const QList<Case> cases{
        {"blanks show every customer", QStringLiteral("   "), customerIdsOf(customers)},
        {"ANA between blanks finds Mariana and Ana-Lu", QStringLiteral("  ANA "), {"mariana", "dash"}},
        {"digits match the phone's digits and the number", QStringLiteral("9876"), {"phone", "number"}},
        {"a dash is no phone query", QStringLiteral("-"), {"number", "dash"}},
        {"accents are not folded", QString::fromUtf8("joão"), {}},
        {"blanks inside stay", QStringLiteral("rua b"), {"mariana"}},
        {"a pattern is plain text", QStringLiteral(".*"), {}},
        {"formatted phone digits", QStringLiteral("(11) 9987"), {"phone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ids are compared in order, so the filter must keep the order of the list.
        EXPECT_EQ(customerIdsOf(filterCustomers(customers, c.query)), c.expected);
    }
}

TEST(CustomerSearchTest, TileLines)
{
    const QString notInformed = QStringLiteral("Telefone nao informado");
    struct Case {
        Customer customer;
        QString title;
        QString subtitle;
        QString chosen;
    };
    // The subtitle goes from address and number to the phone, then to the given text, and trims
    // what it shows. The chosen customer's subtitle keeps the phone's blanks and is empty when
    // there is nothing to show.
    const QList<Case> cases{
        {searchTestCustomer("1", "  "), "-", notInformed, ""},
        {searchTestCustomer("2", " Ana ", " Rua A ", " 12 "), "Ana", "Rua A, 12", "Rua A, 12"},
        {searchTestCustomer("3", "Bia", "", "12"), "Bia", "12", "12"},
        {searchTestCustomer("4", "Caio", " ", "", " (11) 2 "), "Caio", "(11) 2", " (11) 2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customer.id.toStdString());
        EXPECT_EQ(customerTileTitle(c.customer), c.title);
        EXPECT_EQ(customerTileSubtitle(c.customer, notInformed), c.subtitle);
        EXPECT_EQ(chosenCustomerSubtitle(c.customer), c.chosen);
    }
}

} // namespace
} // namespace mesavo::test
