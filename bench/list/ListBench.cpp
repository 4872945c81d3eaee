// Time of the list's export without a window, over a company with N advances on a SQLite file: the
// list opened as the window opens it, every row read with its calculated name and balance (the
// data module's look-ups per row: the employee, the prototype, the latest accrued severance), and
// the file written, as CSV and as an Excel workbook. Printed beside its goal.
//   bench_list [advances]   (default 10,000)
#include "Application.h"
#include "ExportarLista.h"
#include "Globals.h"
#include "ServerAdmin.h"
#include "SessionRegistry.h"
#include "TestDatabase.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace zentra;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    test::TestDatabase db(test::Backend::Sqlite);
    const test::TestUser admin = db.InstallDemo();
    QString script;
    for (int i = 0; i < n; ++i)
        script +=
            QStringLiteral(
                "INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, "
                "NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, "
                "PAG_MENS) VALUES ('ADMIN', '2026-02-10 09:15:00.000', 'A', 1, %1, '2026-02-10 00:00:00.000', 2026, "
                "%2, '%3', 10, 0, 1000.5, 1000.5, 3480000, 'A', 'N', 'N', 'ANTICIPO DE PRUEBA', 'N');\n")
                .arg(100 + i)
                .arg(i % 2 ? QStringLiteral("1010123456") : QStringLiteral("52345678"))
                .arg(i % 2 ? QStringLiteral("2022-014") : QStringLiteral("2020-007"));
    db.Admin()->RunScript(script);

    const std::shared_ptr<IAppServer> session = SessionRegistry::Process().Connect(db.ConfigFor(admin));
    ResetSessionGlobals();
    gStCodiUsua = session->UserCode();
    gStPassUsua = admin.password;
    gStCodiEmpr = QStringLiteral("1");
    gStTipoUsuario = session->UserType();
    Application().SetTag(1);
    const std::array<QString, 8> sesion{
        QStringLiteral("SQLITE"), db.SqliteFile(),     QString(), admin.code,
        admin.password,           QStringLiteral("1"), QString(), QStringLiteral("1.0;2026-05-04")};
    QTemporaryDir carpeta;
    std::printf("list export, %d advances of the company (+3 of the demo), SQLite\n", n);
    for (const auto& [formato, nombre] : {std::pair{nmantce::FormatoLista::Csv, "anticipos.csv"},
                                          std::pair{nmantce::FormatoLista::Xlsx, "anticipos.xlsx"}}) {
        const QString archivo = carpeta.filePath(QString::fromLatin1(nombre));
        const auto inicio = std::chrono::steady_clock::now();
        QString mensaje;
        if (ExportarLista(sesion, formato, archivo, &mensaje) != 0) {
            std::fprintf(stderr, "%s\n", mensaje.toLocal8Bit().constData());
            return 1;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        // A figure only for a file that holds every advance: the list reads its rows in pages.
        if (formato == nmantce::FormatoLista::Csv) {
            QFile leido(archivo);
            if (!leido.open(QIODevice::ReadOnly)) return 1;
            const qint64 filas = leido.readAll().count('\n') - 2;  // the titles and the totals
            if (filas != n + 3) {
                std::fprintf(stderr, "the CSV holds %lld advances, not %d\n", static_cast<long long>(filas), n + 3);
                return 1;
            }
        }
        std::printf("  %-15s %7.2f s  %8.0f rows/s  %6.1f us/row  %8.1f KiB   (goal: 100,000 advances in under 60 s)\n",
                    nombre, s, (n + 3) / s, 1e6 * s / (n + 3), QFileInfo(archivo).size() / 1024.0);
    }
    return 0;
}
