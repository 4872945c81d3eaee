// Time and size of a backup (and of its restore) of a database holding 10,000 and 100,000 advances
// with one concept line each, made as zentra-admin makes them: the copy, its checks and its record.
// On SQLite the backup's size and time are printed beside the database file's size and a plain copy
// of it. Then the cost growth: time per
// advance at the largest size against the smallest.
//
//   bench_backup [--postgres] [advances[,advances...]]     (PostgreSQL: the ZENTRA_TEST_PG* cluster)
#include "Backup.h"
#include "TestDatabase.h"
#include "../common/BenchTable.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace zentra;

namespace {

// Each requested size gets a new database, filled by script, backed up to a temporary folder and
// restored from the file that backup reported. Run returns one size's measurements and throws on
// to main, which gathers the sizes in ascending order before printing anything. The tables use a
// negative baseline to mean none, so the -1 values set in Run pass straight through to the
// printing.
double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Figures {
    int advances;
    // Megabytes here are decimal: 25,000,000 bytes are 25. databaseMB is -1 on PostgreSQL, where
    // no file size is read.
    double databaseMB, backupMB, backupSeconds, restoreSeconds;
    double copySeconds;  // SQLite: a plain copy of the database file; -1 on PostgreSQL
};

Figures Run(bool postgres, int advances)
{
    test::TestDatabase db(postgres ? test::Backend::Postgres : test::Backend::Sqlite);
    db.InstallDemo();
    const QString rows = QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ")
                             .arg(advances);
    db.Admin()->RunScript(
        rows
        + QStringLiteral("INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, "
                         "COD_EMPL, NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, "
                         "EST_ANTI, OBS_ERVA, PAG_MENS) SELECT 'ADMIN', CURRENT_TIMESTAMP, 'A', 1, 100 + I, "
                         "CURRENT_TIMESTAMP, 2026, 52345678, '2020-007', 10, 0, 1000 + I, 1000 + I, 2000000, 'A', "
                         "'N', 'N', 'ANTICIPO PARA EDUCACION', 'N' FROM N;\n")
        + rows
        + QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, "
                         "VAL_CONC) SELECT 'ADMIN', CURRENT_TIMESTAMP, 'A', 1, 100 + I, 120, 0, 1000 + I FROM N;"));
    QTemporaryDir folder;
    BackupRequest request;
    request.to = folder.path() + QLatin1Char('/');
    const auto start = std::chrono::steady_clock::now();
    const BackupOutcome done = MakeBackup(db.AdminConfig(), request);
    // Ends the backup's time and starts the restore's, so nothing else may be put between the two
    // calls.
    const auto made = std::chrono::steady_clock::now();
    const RestoreOutcome restored = RestoreBackup(db.AdminConfig(), done.file);
    const auto back = std::chrono::steady_clock::now();
    // Read after the restore and outside both timings, as is the plain copy below.
    const double databaseMB = postgres ? -1 : QFileInfo(db.SqliteFile()).size() / 1e6;
    double copySeconds = -1;
    if (!postgres) {
        const auto copyStart = std::chrono::steady_clock::now();
        QFile::copy(db.SqliteFile(), folder.filePath(QStringLiteral("plain-copy.db")));
        copySeconds = Seconds(std::chrono::steady_clock::now() - copyStart);
    }
    // PostgreSQL cannot drop the database a session is connected to, so this connects to the
    // postgres database instead. FORCE ends sessions still open on the one being dropped. It runs
    // after the last time is taken and adds nothing to the figures.
    if (postgres) {
        ServerConfig maintenance = db.AdminConfig();
        maintenance.database = QStringLiteral("postgres");
        AdminConnection::Open(maintenance)
            ->RunScript(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(restored.previous));
    }
    // Filled by position, so the order must follow the fields of Figures.
    return {advances, databaseMB, done.bytes / 1e6, Seconds(made - start), Seconds(back - made), copySeconds};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool postgres = args.contains(QStringLiteral("--postgres"));
    std::vector<int> sizes;
    for (const QString& a : args.mid(1))
        for (const QString& n : a.split(QLatin1Char(',')))
            if (n.toInt() > 0) sizes.push_back(n.toInt());
    if (sizes.empty()) sizes = {10000, 100000};
    // The growth below takes the first entry as the smallest size and the last as the largest.
    std::sort(sizes.begin(), sizes.end());
    try {
        std::vector<Figures> figures;
        for (int advances : sizes) figures.push_back(Run(postgres, advances));
        bench::Table table(std::string("Backup and restore on ") + (postgres ? "PostgreSQL" : "SQLite")
                           + ", advances with a line each");
        for (const Figures& f : figures) {
            const std::string n = QLocale(QLocale::English).toString(f.advances).toStdString() + " advances: ";
            table.Add(n + (postgres ? "backup file (no baseline)" : "backup file vs the database file"), "MB",
                      f.backupMB, f.databaseMB);
            table.Add(n + (postgres ? "backup (no baseline)" : "backup vs a plain copy of the file"), "s",
                      f.backupSeconds, f.copySeconds);
            table.Add(n + "restore (no baseline)", "s", f.restoreSeconds, -1);
        }
        table.Print();
        if (figures.size() > 1) {
            const Figures &small = figures.front(), &large = figures.back();
            bench::Growth growth("time per advance", "ms");
            // Total milliseconds go in and Growth divides by the rows: 2 s for 10,000 advances is
            // 0.2 ms each, 30 s for 100,000 is 0.3 ms, printed as 1.50x.
            growth.Add("backup", small.advances, small.backupSeconds * 1e3, large.advances, large.backupSeconds * 1e3);
            growth.Add("restore", small.advances, small.restoreSeconds * 1e3, large.advances,
                       large.restoreSeconds * 1e3);
            growth.Print();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_backup: %s\n", e.what());
        return 1;
    }
    return 0;
}
