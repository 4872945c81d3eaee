// Time and size of a backup (and of its restore) of a database holding 100,000 advances with one
// concept line each, made as zentra-admin makes them: the copy, its checks and its record.
//
//   bench_backup [--postgres] [advances]     (PostgreSQL: the ZENTRA_TEST_PG* cluster)
#include "Backup.h"
#include "TestDatabase.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace zentra;

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool postgres = args.contains(QStringLiteral("--postgres"));
    int advances = 100000;
    for (const QString& a : args.mid(1))
        if (a.toInt() > 0) advances = a.toInt();
    try {
        test::TestDatabase db(postgres ? test::Backend::Postgres : test::Backend::Sqlite);
        db.InstallDemo();
        const QString rows = QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ")
                                 .arg(advances);
        db.Admin()->RunScript(
            rows + QStringLiteral("INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, "
                                  "COD_EMPL, NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, "
                                  "EST_ANTI, OBS_ERVA, PAG_MENS) SELECT 'ADMIN', CURRENT_TIMESTAMP, 'A', 1, 100 + I, "
                                  "CURRENT_TIMESTAMP, 2026, 52345678, '2020-007', 10, 0, 1000 + I, 1000 + I, 2000000, 'A', "
                                  "'N', 'N', 'ANTICIPO PARA EDUCACION', 'N' FROM N;\n")
            + rows + QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, "
                                    "VAL_CONC) SELECT 'ADMIN', CURRENT_TIMESTAMP, 'A', 1, 100 + I, 120, 0, 1000 + I FROM N;"));
        QTemporaryDir folder;
        BackupRequest request;
        request.to = folder.path() + QLatin1Char('/');
        const auto start = std::chrono::steady_clock::now();
        const BackupOutcome done = MakeBackup(db.AdminConfig(), request);
        const auto made = std::chrono::steady_clock::now();
        const RestoreOutcome restored = RestoreBackup(db.AdminConfig(), done.file);
        const auto back = std::chrono::steady_clock::now();
        const qint64 databaseBytes = postgres ? 0 : QFileInfo(db.SqliteFile()).size();
        std::printf("%s, %d advances with a line each\n", postgres ? "PostgreSQL" : "SQLite", advances);
        if (!postgres) std::printf("  database file     %10.1f MB\n", databaseBytes / 1e6);
        std::printf("  backup            %10.2f s   %8.1f MB  (%s)\n", Seconds(made - start), done.bytes / 1e6,
                    qPrintable(QFileInfo(done.file).fileName()));
        std::printf("  restore           %10.2f s\n", Seconds(back - made));
        if (postgres) {
            const QString previous = restored.previous;
            ServerConfig maintenance = db.AdminConfig();
            maintenance.database = QStringLiteral("postgres");
            AdminConnection::Open(maintenance)->RunScript(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(previous));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_backup: %s\n", e.what());
        return 1;
    }
    return 0;
}
