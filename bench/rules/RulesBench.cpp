// Server requests and time of (a) choosing an employee for a new advance (the whole chain of field
// rules) and (b) saving a new advance whose prototype has three concepts, each against the least
// set of statements that computes the same result directly. Prints both ratios and the requests
// by kind, each named with where it comes from.
//
//   bench_rules [--postgres] [iterations]     (PostgreSQL: the ZENTRA_TEST_PG* cluster)
#include "Application.h"
#include "Globals.h"
#include "NmAntceFixture.h"
#include "UNmAntCe.h"
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace zentra;

namespace {

using Reloj = std::chrono::steady_clock;

// Choosing an employee: the chain of the date twice with its look-ups, and the calculated fields
// after every assignment.
constexpr int kRequestsDeLasReglas = 65;

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Requests by kind, told apart by what they carry.
struct Conteo {
    std::map<std::string, long> porClase;
    void Instalar(zt::ServidorPrueba& s)
    {
        s.AntesDeAbrir = [this](const QString& sql) { ++porClase[Clase(sql)]; };
        s.AntesDeActualizar = [this](const RowDelta& d) { ++porClase["escritura de " + d.table.toStdString()]; };
        s.AntesDeFuncion = [this](const QVariant&) { ++porClase["LiquidarConcepto"]; };
        s.FallarEjecucion = [this](const QString& sql, QString&) {
            ++porClase[sql.startsWith(QStringLiteral("UPDATE GN_CORMT")) ? "contador: subir" : "EjecutarSQL"];
            return false;
        };
    }
    static std::string Clase(const QString& sql)
    {
        const QString s = sql.simplified().toLower();
        if (s.contains(QLatin1String("for update"))) return "bloqueo del contrato";
        if (s.startsWith(QLatin1String("select nom_empl,ape_empl"))) return "empleado: existe";
        if (s.startsWith(QLatin1String("select nro_cont from nm_contr"))) return "empleado: contratos";
        if (s.startsWith(QLatin1String("select ces_cons,ces_caus"))) return "ultima liquidacion (causadas)";
        if (s.startsWith(QLatin1String("select ces_cons from nm_cesen where cod_empr= :"))) return "consolidado del ano anterior";
        if (s.startsWith(QLatin1String("select ces_cons from nm_cesen"))) return "definitiva";
        if (s.startsWith(QLatin1String("select sum(val_anti)"))) return "suma de anticipos del ano";
        if (s.startsWith(QLatin1String("select cod_empl, nom_empl"))) return "nombre del empleado (QrEmple)";
        if (s.startsWith(QLatin1String("select cod_prot, nom_prot"))) return "nombre del prototipo (QrProto)";
        if (s.startsWith(QLatin1String("select nom_conc"))) return "nombre del concepto";
        if (s.startsWith(QLatin1String("select a.cod_prot"))) return "conceptos del prototipo (QryNmProto)";
        if (s.startsWith(QLatin1String("select * from nm_dantc"))) return "lineas del anticipo (QryNmDAntc)";
        if (s.startsWith(QLatin1String("select rmt_maxi"))) return "contador: leer";
        if (s.startsWith(QLatin1String("select max(rmt_anti)"))) return "contador: mayor guardado";
        if (s.startsWith(QLatin1String("select pro_anti"))) return "prototipo de anticipos";
        return "otra: " + s.left(40).toStdString();
    }
};

void Imprimir(const char* titulo, const Conteo& c, long total, const std::map<std::string, const char*>& origen)
{
    std::printf("\n%s: %ld requests\n", titulo, total);
    long contados = 0;
    for (const auto& [clase, n] : c.porClase) {
        const auto o = origen.find(clase);
        std::printf("  %-40s %4ld   %s\n", clase.c_str(), n, o == origen.end() ? "" : o->second);
        contados += n;
    }
    if (total > contados) std::printf("  %-40s %4ld   %s\n", "transaccion (BEGIN, COMMIT)", total - contados, "one save, one transaction");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool postgres = false;
    int vueltas = 30;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--postgres") postgres = true;
        else vueltas = std::max(1, std::atoi(argv[i]));
    }
    const auto motor = postgres ? test::Backend::Postgres : test::Backend::Sqlite;
    if (!test::BackendUnavailable(motor).isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(test::BackendUnavailable(motor)));
        return 1;
    }
    zt::BaseAnticipos base(motor);
    Application().SetTag(1);
    gStCodiUsua = base.user.code;
    auto servidor = base.NuevoServidor();
    dtmNmAntce = Application().CreateForm<TdtmNmAntce>(QStringLiteral("dtmNmAntce"));
    frmNmAntCe = Application().CreateForm<TfrmNmAntCe>(QStringLiteral("frmNmAntCe"));
    frmNmAntCe->DCOMCnction->SetAppServer(servidor);
    frmNmAntCe->Initialize();
    TdtmNmAntce* d = dtmNmAntce;
    const int y = zt::AnoActual();

    // Where each kind of request comes from.
    const std::map<std::string, const char*> origen = {
        {"empleado: existe", "field rule: COD_EMPL validation"},
        {"empleado: contratos", "field rule: COD_EMPL validation (no-contract refusal), serving its change rule"},
        {"consolidado del ano anterior", "field rule: ANO_LIQU change, twice"},
        {"suma de anticipos del ano", "field rules: CES_CONS and VAL_ANTI changes; check before saving"},
        {"ultima liquidacion (causadas)", "calculated fields (every calculation); check before saving"},
        {"nombre del empleado (QrEmple)", "calculated fields (every calculation)"},
        {"nombre del prototipo (QrProto)", "calculated fields (every calculation)"},
        {"nombre del concepto", "concept name (every line read)"},
        {"bloqueo del contrato", "contract lock: concurrent saves respect the ceiling (PostgreSQL only)"},
        {"contador: leer", "numbering"},
        {"contador: mayor guardado", "numbering: a counter behind the stored advances is skipped past"},
        {"contador: subir", "numbering (conditional update: same count)"},
        {"conceptos del prototipo (QryNmProto)", "settlement"},
        {"LiquidarConcepto", "settlement (one per concept)"},
        {"lineas del anticipo (QryNmDAntc)", "settlement (two reopenings)"},
        {"escritura de NM_DANTC", "settlement (one per positive concept)"},
        {"escritura de NM_ANTCE", "the advance row"},
    };

    // The requests of the VAL_ANTI validation: the balance the other advances leave.
    long requestsValidacion = 0, validaciones = 0;
    const auto validarValor = d->QryNmAntceVAL_ANTI->OnValidate;
    d->QryNmAntceVAL_ANTI->OnValidate = [&](SField* f) {
        const qint64 antes = servidor->RequestCount();
        try {
            validarValor(f);
        } catch (...) {
            requestsValidacion += servidor->RequestCount() - antes;
            throw;
        }
        requestsValidacion += servidor->RequestCount() - antes;
        ++validaciones;
    };

    // (a) choosing an employee
    Conteo conteoA;
    long requestsA = 0;
    std::vector<double> tiemposA;
    for (int i = 0; i < vueltas; ++i) {
        d->QryNmAntce->Insert();
        if (i == 0) {
            conteoA.Instalar(*servidor);
            requestsValidacion = validaciones = 0;
        }
        const qint64 antes = servidor->RequestCount();
        const auto t0 = Reloj::now();
        d->QryNmAntceCOD_EMPL->SetAsFloat(1001);
        tiemposA.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
        if (i == 0) {
            requestsA = servidor->RequestCount() - antes;
            std::printf("(a) %ld requests (goal: the %d the rules as written make); the VAL_ANTI validation's %ld "
                        "checks asked %ld of them\n",
                        requestsA, kRequestsDeLasReglas, validaciones, requestsValidacion);
            servidor->AntesDeAbrir = nullptr;
            servidor->AntesDeActualizar = nullptr;
            servidor->AntesDeFuncion = nullptr;
            servidor->FallarEjecucion = nullptr;
        }
        d->QryNmAntce->Cancel();
    }
    // The same result in one statement: contract, consolidated severance, sum, accrued, names.
    const QString directaA = QStringLiteral(
        "SELECT e.NOM_EMPL, e.APE_EMPL, c.NRO_CONT,"
        " (SELECT s.CES_CONS FROM NM_CESEN s WHERE s.COD_EMPR = c.COD_EMPR AND s.COD_EMPL = c.COD_EMPL AND s.NRO_CONT = c.NRO_CONT AND s.ANO_LIQU = :ANT),"
        " (SELECT SUM(a.VAL_ANTI) FROM NM_ANTCE a WHERE a.COD_EMPR = c.COD_EMPR AND a.COD_EMPL = c.COD_EMPL AND a.NRO_CONT = c.NRO_CONT AND a.ANO_LIQU = :ANO),"
        " (SELECT s.CES_CAUS FROM NM_CESEN s WHERE s.COD_EMPR = c.COD_EMPR AND s.COD_EMPL = c.COD_EMPL AND s.NRO_CONT = c.NRO_CONT"
        "    ORDER BY s.FEC_LIQU DESC LIMIT 1),"
        " (SELECT p.NOM_PROT FROM NM_TPROT p WHERE p.COD_EMPR = c.COD_EMPR AND p.COD_PROT = 10)"
        " FROM BI_EMPLE e JOIN NM_CONTR c ON c.COD_EMPR = e.COD_EMPR AND c.COD_EMPL = e.COD_EMPL"
        " WHERE e.COD_EMPR = :EMPR AND e.COD_EMPL = :EMPL ORDER BY c.IND_ACTI LIMIT 1");
    const ParsedSql sqlA(directaA);
    std::vector<double> tiemposDA;
    const qint64 antesDA = servidor->RequestCount();
    for (int i = 0; i < vueltas; ++i) {
        const auto t0 = Reloj::now();
        servidor->Open(QStringLiteral("DtsPTemporal"), sqlA, {y - 1, y, 1, 1001.0});
        tiemposDA.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
    }
    const double requestsDA = double(servidor->RequestCount() - antesDA) / vueltas;

    // (b) saving a new advance of prototype 10 (three concepts, one of them positive)
    Conteo conteoB;
    long requestsB = 0;
    std::vector<double> tiemposB;
    for (int i = 0; i < vueltas; ++i) {
        d->QryNmAntce->Insert();
        d->QryNmAntceCOD_EMPL->SetAsFloat(1002);
        d->QryNmAntceVAL_ANTI->SetAsFloat(1);
        if (i == 0) conteoB.Instalar(*servidor);
        const qint64 antes = servidor->RequestCount();
        const auto t0 = Reloj::now();
        d->QryNmAntce->Post();
        tiemposB.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
        if (i == 0) {
            requestsB = servidor->RequestCount() - antes;
            servidor->AntesDeAbrir = nullptr;
            servidor->AntesDeActualizar = nullptr;
            servidor->AntesDeFuncion = nullptr;
            servidor->FallarEjecucion = nullptr;
        }
    }
    // Directly: one transaction; one statement for the check, the counter; the counter raised; the
    // positive concept lines inserted from the factors; the advance row.
    std::vector<double> tiemposDB;
    const qint64 antesDB = servidor->RequestCount();
    const ParsedSql chequeo(QStringLiteral(
        "SELECT (SELECT COALESCE(SUM(VAL_ANTI), 0) FROM NM_ANTCE WHERE COD_EMPR = 1 AND COD_EMPL = 1002 AND NRO_CONT = 'K-1' AND ANO_LIQU = :ANO),"
        " (SELECT CES_CONS FROM NM_CESEN WHERE COD_EMPR = 1 AND COD_EMPL = 1002 AND NRO_CONT = 'K-1' AND ANO_LIQU = :ANT),"
        " (SELECT CES_CAUS FROM NM_CESEN WHERE COD_EMPR = 1 AND COD_EMPL = 1002 AND NRO_CONT = 'K-1' ORDER BY FEC_LIQU DESC LIMIT 1),"
        " (SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'NM_ANTCE')"));
    for (int i = 0; i < vueltas; ++i) {
        const auto t0 = Reloj::now();
        servidor->BeginTransaction();
        const ResultSet r = servidor->Open(QStringLiteral("DtsPTemporal"), chequeo, {y, y - 1});
        const int n = r.rows.value(0).value(3).toInt();
        QVariant filas;
        QString error;
        const auto ejecutar = [&](const QString& texto) {
            QVariant sql = QVariantList{texto};
            servidor->EjecutarSQL(sql, filas, error);
        };
        ejecutar(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = %1 WHERE COD_EMPR = 1 AND NOM_TABL = 'NM_ANTCE' AND RMT_MAXI = %2").arg(n + 1).arg(n));
        ejecutar(QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC)"
                                " SELECT 'BENCH', 'A', 1, %1, p.COD_CONC, 0, 1 * f.FAC_CONC FROM NM_PROTO p JOIN NM_FACON f"
                                " ON f.COD_EMPR = p.COD_EMPR AND f.COD_CONC = p.COD_CONC WHERE p.COD_EMPR = 1 AND p.COD_PROT = 10"
                                " AND 1 * f.FAC_CONC > 0").arg(n));
        ejecutar(QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, COD_EMPL, NRO_CONT, ANO_LIQU, VAL_ANTI) VALUES (1, %1, 1002, 'K-1', %2, 1)")
                     .arg(n).arg(y));
        servidor->CommitTransaction();
        tiemposDB.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
    }
    const double requestsDB = double(servidor->RequestCount() - antesDB) / vueltas;

    std::printf("Advance rules on %s, %d rounds, medians\n", postgres ? "PostgreSQL" : "SQLite", vueltas);
    Imprimir("(a) choosing an employee (type A, outside SENA mode)", conteoA, requestsA, origen);
    Imprimir("(b) saving a new advance, prototype of three concepts", conteoB, requestsB, origen);
    std::printf("\n%-58s %10s %10s %8s\n", "", "rules", "direct", "ratio");
    std::printf("%-58s %10ld %10.0f %8.1f\n", "(a) requests", requestsA, requestsDA, requestsA / requestsDA);
    std::printf("%-58s %10.0f %10.0f %8.1f\n", "(a) time, us", Mediana(tiemposA), Mediana(tiemposDA), Mediana(tiemposA) / Mediana(tiemposDA));
    std::printf("%-58s %10ld %10.0f %8.1f\n", "(b) requests", requestsB, requestsDB, requestsB / requestsDB);
    std::printf("%-58s %10.0f %10.0f %8.1f\n", "(b) time, us", Mediana(tiemposB), Mediana(tiemposDB), Mediana(tiemposB) / Mediana(tiemposDB));

    Application().Free(frmNmAntCe);
    Application().Free(dtmNmAntce);
    frmNmAntCe = nullptr;
    dtmNmAntce = nullptr;
    return 0;
}
