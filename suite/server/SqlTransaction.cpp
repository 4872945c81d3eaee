#include "SqlTransaction.h"

namespace zentra {

SqlTransaction::SqlTransaction(SqlDriver& driver, Mode mode) : m_driver(driver)
{
    if (m_driver.InTransaction()) {
        if (mode == Mode::Join) return;
        // PostgreSQL would only warn, and this guard's commit would then end its opener's work.
        throw Error(QStringLiteral("Ya hay una transacción abierta en esta conexión."), ErrorCode::General);
    }
    m_driver.Begin();
    m_began = m_open = true;
}

SqlTransaction::~SqlTransaction()
{
    if (m_open) m_driver.Rollback();
}

void SqlTransaction::Commit()
{
    if (!m_open) return;
    m_driver.Commit();
    m_open = false;
}

}  // namespace zentra
