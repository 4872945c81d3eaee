#pragma once
// One SQLite database for the whole test program (schema only, no demo), built on first use:
//   GN_EMPRE companies 1, 2 and 3; the test user may open 1 and 2.
//   WT_FILAS (ID, NOMBRE, FECHA): 10,000 rows, ID 1..10000, NOMBRE 'Fila n', FECHA 2024-01-01 + (ID-1) % 10 days.
//   WT_PERSO (ID, NOMBRE): a few names, among them O'Brien.
// Tests that write use GN_NOTAS with keys of their own.
#include "AppServer.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "TestDatabase.h"
#include <memory>

namespace zentra::test {

std::shared_ptr<IAppServer> WidgetsServer();
const TestUser& WidgetsUser();
AdminConnection& WidgetsAdmin();

// A connection to the shared server, owned by `owner`.
SDCOMConnection* Connection(QObject* owner);
// A dataset on DtsPTemporal with `sql`, not opened.
SClientDataSet* TemporalDataSet(QObject* owner, const QString& sql);

}  // namespace zentra::test
