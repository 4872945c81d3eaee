/*
 * Lazily builds one SQLite test database with its application server and hands out connections and
 * datasets that use it. The first call to an accessor, or to a helper that reaches the server,
 * runs the setup; later calls reuse the result. Rows changed by one test therefore stay visible to
 * the next.
 */
#include "WidgetsTestDb.h"

namespace zentra::test {

namespace {
struct Shared {
    FreshServer fresh;
    std::shared_ptr<IAppServer> server;
    std::unique_ptr<AdminConnection> admin;
};

Shared& Instance()
{
    // The static initializer runs once, even with concurrent first calls. The object is never
    // deleted, so references returned by the accessors stay valid until the process ends.
    static Shared* shared = [] {
        auto* s = new Shared;
        s->fresh = ConnectFreshServer(Backend::Sqlite);
        s->admin = s->fresh.db->Admin();
        // The recursion stops at X = 10000. Dates repeat every ten rows: X = 10 gives 2024-01-10,
        // X = 11 gives 2024-01-01 again.
        s->admin->RunScript(QStringLiteral(
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (1, 'EMPRESA UNO', '900123456');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (2, 'EMPRESA DOS', '899999034');\n"
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (3, 'EMPRESA AJENA', '800000001');\n"
            "CREATE TABLE WT_FILAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30), FECHA TIMESTAMP);\n"
            "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 10000)\n"
            "  INSERT INTO WT_FILAS SELECT X, 'Fila ' || X, STRFTIME('%Y-%m-%d %H:%M:%f', '2024-01-01', '+' || ((X - "
            "1) % 10) || ' days') FROM N;\n"
            "CREATE TABLE WT_PERSO (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30));\n"
            "INSERT INTO WT_PERSO VALUES (1, 'Ana Perez');\n"
            "INSERT INTO WT_PERSO VALUES (2, 'Sean O''Brien');\n"
            "INSERT INTO WT_PERSO VALUES (3, 'O''Brien Smith');\n"
            "INSERT INTO WT_PERSO VALUES (4, 'Luis Obregon');\n"));
        // Ownership moves here, so use server from now on, not fresh.server.
        s->server = std::shared_ptr<IAppServer>(s->fresh.server.release());
        return s;
    }();
    return *shared;
}
}  // namespace

std::shared_ptr<IAppServer> WidgetsServer() { return Instance().server; }
const TestUser& WidgetsUser() { return Instance().fresh.user; }
AdminConnection& WidgetsAdmin() { return *Instance().admin; }

SDCOMConnection* Connection(QObject* owner)
{
    auto* c = new SDCOMConnection(owner, QStringLiteral("DCOMTest"));
    c->SetAppServer(WidgetsServer());
    return c;
}

SClientDataSet* TemporalDataSet(QObject* owner, const QString& sql)
{
    auto* ds = new SClientDataSet(owner, QStringLiteral("CdsPrueba"));
    ds->SetProviderName(QStringLiteral("DtsPTemporal"));
    // Each dataset gets its own connection, parented to owner rather than to the dataset.
    ds->SetRemoteServer(Connection(owner));
    ds->SetCommandText(sql);
    return ds;
}

}  // namespace zentra::test
