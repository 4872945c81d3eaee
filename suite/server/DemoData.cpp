#include "DemoData.h"
#include "AdminDriver.h"
#include "EmbeddedSql.h"
#include "Error.h"
#include "SqlTransaction.h"
#include <QFile>

namespace zentra {

QString DemoLogoBase64()
{
    // 96x40 PNG: a white "Z" and two amber bars on navy.
    return QStringLiteral(
        "iVBORw0KGgoAAAANSUhEUgAAAGAAAAAoEAIAAADeYbQtAAAB+UlEQVR42u2bK08DQRRGZwnBIEhAFENoqME0CASmCQkEg2AFwRFEqUEiEJSHIIBB9A9ABRZVgyGgMAhEU4Mh2QREKyoqMDUgpmJhU7Kd6T4mc46cUrplDne+e7d1Zk82yofbAkCJEf4EgECAQIBAgEAACAQIBKYwqvNk77HWusyb8lazq26m3GDLqUADc71SW3jeYrNTJNDU+8TYeNUUdc6davP+lM1O0RHWznW6X8Vszs2Uf8kk1/vpJR8NKvj/s16924+jitp1ok7UOGm+F6aTsRazOzMX+35lwaIMhDpWdGFRcPxdnF4/E0K0xF1S6jQOdpce3mxTIX9187I2b7BAUp3Sk1svDKyODMttp9Ok6lhYgWR8LnluvVBRU4ewbHUGos9CIMWqox+W2UJLjzCdqhN1n6UWJ4P/HsErDK73+0m1Vxnu7w9DAnMgnbBMi251BaLPQiD6LIg3REt16LOoQImFZSFEV8R6bJk7idaP/ymqQNzP4gjTCsuog0AJ9FlsiaUC9fosDXUIyyYytEGiTuIx5ePu4ae6w5r/hp9oGyyQDepAJEcYt0Jh4DmQLJ57c5uTy59C6XODkt58yBNCxPTNMqpdKiqQVEctLAMCCdQBrSPMP+jz9wLBb3Xpr/dbCX/U/lmM+ZYIbTxAlF0YAAIBAkFy/ADCWYezeTre/gAAAABJRU5ErkJggg==");
}

void InstallDemo(AdminConnection& db, const QString& adminPassword, const QString& adminCode,
                 HashStrength strength)
{
    if (adminPassword.isEmpty())
        throw Error(QStringLiteral("La contraseña del administrador de la demostración no puede estar "
                                   "vacía."),
                    ErrorCode::Validation);
    db.ApplySchema();
    if (db.Query(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")).rows.value(0).value(0).toLongLong() > 0)
        throw Error(QStringLiteral("La base de datos ya tiene empresas; la demostración solo se instala "
                                   "en una base vacía."),
                    ErrorCode::General);
    SqlTransaction transaction(AdminDriver::Of(db));
    db.RunScript(QString::fromUtf8(embedded::kDemoScript));
    db.Execute(QStringLiteral("UPDATE GN_EMPRE SET BMP_REPO = :LOGO"), {DemoLogoBase64()});
    NewUser admin;
    admin.code = adminCode;
    admin.name = QStringLiteral("ADMINISTRADOR DE LA DEMOSTRACION");
    admin.type = QStringLiteral("AD");
    admin.password = adminPassword;
    admin.companies = {1, 2};
    admin.strength = strength;
    db.AddUser(admin);
    transaction.Commit();
}

void CreateDemoSqliteDatabase(const QString& file, const QString& adminPassword, HashStrength strength)
{
    if (adminPassword.isEmpty())
        throw Error(QStringLiteral("La contraseña del administrador de la demostración no puede estar "
                                   "vacía."),
                    ErrorCode::Validation);
    ServerConfig config;
    config.engine = QStringLiteral("SQLITE");
    config.database = file;
    std::unique_ptr<AdminConnection> db = AdminConnection::Open(config, AdminConnection::SqliteFile::CreateNew);
    try {
        InstallDemo(*db, adminPassword, QString::fromLatin1(kDemoAdminCode), strength);
    } catch (...) {
        db.reset();
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + QLatin1String(suffix));
        throw;
    }
}

}  // namespace zentra
