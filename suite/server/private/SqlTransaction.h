#pragma once
// One transaction of a driver, ended by its scope:
//
//     SqlTransaction tx(driver);   // BEGIN (SQLite: BEGIN IMMEDIATE)
//     ... statements ...
//     tx.Commit();                 // without it, the destructor rolls back
//
// With Join, a transaction the driver already has open is joined instead: it stays its opener's,
// and this guard neither commits nor rolls it back. The driver must outlive the guard.
#include "SqlDriver.h"

namespace zentra {

class SqlTransaction {
public:
    enum class Mode {
        Begin,  // begins one; Error(General) when the driver has one open
        Join,   // joins an open one, else begins one
    };
    explicit SqlTransaction(SqlDriver& driver, Mode mode = Mode::Begin);
    // Rolls back what this guard began and did not commit; never throws.
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // Commits what this guard began (nothing for a joined one). When the commit fails the error goes
    // on and the destructor still rolls back.
    void Commit();
    // Whether this guard began the transaction (false when it joined one).
    bool Began() const { return m_began; }

private:
    SqlDriver& m_driver;
    bool m_began = false;
    bool m_open = false;
};

}  // namespace zentra
