// The scoped transaction of a driver on each engine: committed work stays, anything else is rolled
// back when the scope ends, also on the way out of an exception; a joined transaction stays its
// opener's.
#include "AdminDriver.h"
#include "ServerAdmin.h"
#include "ServerTestData.h"
#include "SqlTransaction.h"
#include "TestDatabase.h"

namespace zentra::test {
namespace {

// Just the company number varies, so inserting the same one twice is how a case makes a statement
// fail.
void Insert(AdminConnection& db, int company)
{
    db.Execute(S("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (:E, 'EMPRESA', '1')"), {company});
}

class TransactionFixture : public BackendFixture {
protected:
    qlonglong Count()
    {
        return Db().Admin()->Query(S("SELECT COUNT(*) FROM GN_EMPRE")).rows.value(0).value(0).toLongLong();
    }
};

// One run per engine; the cases of kWorks need the second fixture below, whose parameter also
// carries the case.
class ScopedTransaction : public OnEngines<TransactionFixture> {};

struct WorkCase {
    const char* what;
    std::function<void(AdminConnection&)> work;
    // The rows GN_EMPRE holds afterwards, as a total and not a difference: the fixture has to
    // start with that table empty.
    qlonglong kept;
};
void PrintTo(const WorkCase& c, std::ostream* os) { *os << c.what; }

const WorkCase kWorks[] = {
    {"committed",
     [](AdminConnection& db) {
         SqlTransaction tx(AdminDriver::Of(db));
         Insert(db, 1);
         Insert(db, 2);
         tx.Commit();
     },
     2},
    {"left without a commit",
     [](AdminConnection& db) {
         SqlTransaction tx(AdminDriver::Of(db));
         Insert(db, 1);
     },
     0},
    {"a statement failed",
     [](AdminConnection& db) {
         SqlTransaction tx(AdminDriver::Of(db));
         Insert(db, 1);
         // The repeated company throws, so Commit is not reached and the guard's destructor takes
         // the first row back too: 0 kept, not 1.
         Insert(db, 1);
         tx.Commit();
     },
     0},
    {"a rule refused",
     [](AdminConnection& db) {
         SqlTransaction tx(AdminDriver::Of(db));
         Insert(db, 1);
         // Must be an Error, the one type the test catches.
         throw Error(S("rechazado"));
     },
     0},
    {"joined: the opener commits",
     [](AdminConnection& db) {
         SqlTransaction outer(AdminDriver::Of(db));
         {
             SqlTransaction inner(AdminDriver::Of(db), SqlTransaction::Mode::Join);
             EXPECT_FALSE(inner.Began());
             Insert(db, 1);
         }
         EXPECT_TRUE(db.InTransaction()) << "the joined guard left the opener's transaction open";
         Insert(db, 2);
         outer.Commit();
     },
     2},
    {"joined: the opener rolls back what the joiner committed",
     [](AdminConnection& db) {
         SqlTransaction outer(AdminDriver::Of(db));
         // Declared after the opener, so destroyed before it. Its Commit stores nothing by itself:
         // the opener ends without one and the row goes.
         SqlTransaction inner(AdminDriver::Of(db), SqlTransaction::Mode::Join);
         Insert(db, 1);
         inner.Commit();
         EXPECT_TRUE(db.InTransaction());
     },
     0},
    {"join without an open one begins",
     [](AdminConnection& db) {
         SqlTransaction tx(AdminDriver::Of(db), SqlTransaction::Mode::Join);
         EXPECT_TRUE(tx.Began());
         Insert(db, 3);
         tx.Commit();
     },
     1},
};

class ScopedTransactionWork : public OnEnginesWithCases<TransactionFixture, WorkCase> {};

TEST_P(ScopedTransactionWork, KeepsOnlyWhatWasCommitted)
{
    auto db = Db().Admin();
    // Two of the cases throw on purpose. What matters is the state left behind, so the error
    // itself is not looked at.
    try {
        TheCase().work(*db);
    } catch (const Error&) {
    }
    // The guards lived inside work and are gone by now, so this checks what their destructors did.
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(Count(), TheCase().kept);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScopedTransactionWork, testing::Combine(AllBackends(), testing::ValuesIn(kWorks)),
                         BackendCaseName<WorkCase>);

TEST_P(ScopedTransaction, ASecondBeginOnTheSameConnectionIsRefused)
{
    auto db = Db().Admin();
    SqlTransaction outer(AdminDriver::Of(*db));
    Insert(*db, 1);
    // The constructor throws, so no second guard exists and no destructor of it can touch the
    // outer transaction.
    EXPECT_EQ(Thrown([&] { SqlTransaction second(AdminDriver::Of(*db)); }).Message(),
              S("Ya hay una transacción abierta en esta conexión."))
        << "a second transaction began";
    EXPECT_TRUE(db->InTransaction()) << "the refusal left the first one alone";
    outer.Commit();
    EXPECT_EQ(Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScopedTransaction, AllBackends(), BackendParamName);

}  // namespace
}  // namespace zentra::test
