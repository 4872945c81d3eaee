// Server requests and time of (a) choosing an employee for a new advance (the whole chain of field
// rules) and (b) saving a new advance whose prototype has three concepts, each against the least
// set of statements that does the same work directly: the same checks, bound values, the same
// lock on PostgreSQL. Requests and times are taken in every round; the kinds of the requests, each
// named with where it comes from, in the first. Each figure is printed beside its goal.
//
//   bench_rules [--postgres] [iterations]     (PostgreSQL: the ZENTRA_TEST_PG* cluster)
#include "Application.h"
#include "Error.h"
#include "Globals.h"
#include "NmAntceFixture.h"
#include "UNmAntCe.h"
#include "../common/BenchTable.h"
#include "../common/DirectChoice.h"
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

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
        // The server's operations by intent: each a request of its own.
        s.AntesDePeticion = [this](const char* peticion) {
            const std::string p(peticion);
            if (p == "LockContractForSave") ++porClase["bloqueo del contrato"];
            else if (p == "SerializeNumbering") ++porClase["numeracion sin contador"];
        };
    }
    static void Desinstalar(zt::ServidorPrueba& s)
    {
        s.AntesDeAbrir = nullptr;
        s.AntesDeActualizar = nullptr;
        s.AntesDeFuncion = nullptr;
        s.FallarEjecucion = nullptr;
        s.AntesDePeticion = nullptr;
    }
    static std::string Clase(const QString& sql)
    {
        const QString s = sql.simplified().toLower();
        if (s.startsWith(QLatin1String("select nom_empl,ape_empl"))) return "empleado: existe";
        if (s.startsWith(QLatin1String("select nro_cont from nm_contr"))) return "empleado: contratos";
        if (s.startsWith(QLatin1String("select ces_cons,ces_caus"))) return "ultima liquidacion (causadas)";
        if (s.startsWith(QLatin1String("select ces_cons from nm_cesen where cod_empr= :")))
            return "consolidado del ano anterior";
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

// One round of a side: its time and the requests it made, both kept for every round.
struct Ronda {
    std::vector<double> tiempos;
    std::vector<long long> requests;
    void Medir(IAppServer& servidor, const std::function<void()>& trabajo)
    {
        const qint64 antes = servidor.RequestCount();
        const auto t0 = Reloj::now();
        trabajo();
        tiempos.push_back(std::chrono::duration<double, std::micro>(Reloj::now() - t0).count());
        requests.push_back(servidor.RequestCount() - antes);
    }
    double Mediana() const { return ::Mediana(tiempos); }
    double Peticiones() const { return double(*std::max_element(requests.begin(), requests.end())); }
    bool Parejas() const
    {
        return std::adjacent_find(requests.begin(), requests.end(), std::not_equal_to<>()) == requests.end();
    }
    std::string Rango() const
    {
        const auto [lo, hi] = std::minmax_element(requests.begin(), requests.end());
        return std::to_string(*lo) + "-" + std::to_string(*hi);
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
    if (total > contados)
        std::printf("  %-40s %4ld   %s\n", "transaccion (BEGIN, COMMIT)", total - contados,
                    "one save, one transaction");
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
        {"bloqueo del contrato", "contract lock: concurrent saves respect the ceiling (a request on either engine)"},
        {"numeracion sin contador", "numbering held for a company without a counter"},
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

    try {
        // (a) choosing an employee. Requests are counted in every round; their kinds in the first.
        Conteo conteoA;
        Ronda rondaA, rondaDA;
        for (int i = 0; i < vueltas; ++i) {
            d->QryNmAntce->Insert();
            if (i == 0) {
                conteoA.Instalar(*servidor);
                requestsValidacion = validaciones = 0;
            }
            rondaA.Medir(*servidor, [&] { d->QryNmAntceCOD_EMPL->SetAsFloat(1001); });
            if (i == 0) {
                std::printf("(a) %lld requests (goal: the %d the rules as written make); the VAL_ANTI validation's %ld "
                            "checks asked %ld of them\n",
                            rondaA.requests.front(), kRequestsDeLasReglas, validaciones, requestsValidacion);
                Conteo::Desinstalar(*servidor);
            }
            d->QryNmAntce->Cancel();
        }
        // The same result in one statement: contract, consolidated severance, sum, accrued, names; an
        // employee without a contract is refused as the rules refuse it.
        const ParsedSql sqlA = bench::DirectEmployeeChoice();
        for (int i = 0; i < vueltas; ++i) {
            rondaDA.Medir(*servidor, [&] {
                const ResultSet r = servidor->Open(QStringLiteral("DtsPTemporal"), sqlA, {y - 1, y, 10, 1, 1001.0});
                if (r.rows.size() != 1) throw Error(QStringLiteral("direct (a): employee 1001 has no contract"));
            });
        }

        // (b) saving a new advance of prototype 10 (three concepts, one of them positive)
        Conteo conteoB;
        Ronda rondaB, rondaDB;
        for (int i = 0; i < vueltas; ++i) {
            d->QryNmAntce->Insert();
            d->QryNmAntceCOD_EMPL->SetAsFloat(1002);
            d->QryNmAntceVAL_ANTI->SetAsFloat(1);
            if (i == 0) conteoB.Instalar(*servidor);
            rondaB.Medir(*servidor, [&] { d->QryNmAntce->Post(); });
            if (i == 0) Conteo::Desinstalar(*servidor);
        }
        // Directly, the work of the save with bound values: one transaction; on PostgreSQL the
        // contract's lock; one statement for the ceiling's figures and the counter; the ceiling checked;
        // the counter raised only from what was read (one row, else the save fails); the prototype's
        // concepts with their factors, a concept without a factor refused as the settlement refuses
        // it; the positive concept lines inserted; the advance row with the columns the rules write;
        // and the lines read back with their concepts' names, as the rules show them.
        // The direct side knows its engine: only PostgreSQL needs the contract's row lock.
        const bool bloqueo = postgres;
        const ParsedSql sqlBloqueo(QStringLiteral("SELECT NRO_CONT FROM NM_CONTR WHERE COD_EMPR = :EMPR AND COD_EMPL = "
                                                  ":EMPL AND NRO_CONT = :CONT FOR UPDATE"));
        const ParsedSql sqlCifras(
            QStringLiteral("SELECT (SELECT COALESCE(SUM(VAL_ANTI), 0) FROM NM_ANTCE WHERE COD_EMPR = :EMPR AND "
                           "COD_EMPL = :EMPL AND NRO_CONT = :CONT AND ANO_LIQU = :ANO),"
                           " (SELECT CES_CONS FROM NM_CESEN WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL AND NRO_CONT = "
                           ":CONT AND ANO_LIQU = :ANT),"
                           " (SELECT CES_CAUS FROM NM_CESEN WHERE COD_EMPR = :EMPR AND COD_EMPL = :EMPL AND NRO_CONT = "
                           ":CONT ORDER BY FEC_LIQU DESC LIMIT 1),"
                           " (SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = :EMPR AND NOM_TABL = 'NM_ANTCE'),"
                           " (SELECT COALESCE(MAX(RMT_ANTI), 0) FROM NM_ANTCE WHERE COD_EMPR = :EMPR)"));
        const ParsedSql sqlContador(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = :NUEVO WHERE COD_EMPR = :EMPR AND "
                                                   "NOM_TABL = 'NM_ANTCE' AND RMT_MAXI = :LEIDO RETURNING RMT_MAXI"));
        const ParsedSql sqlConceptos(
            QStringLiteral("SELECT p.COD_CONC, f.FAC_CONC FROM NM_PROTO p LEFT JOIN NM_FACON f ON f.COD_EMPR = "
                           "p.COD_EMPR AND f.COD_CONC = p.COD_CONC"
                           " WHERE p.COD_EMPR = :EMPR AND p.COD_PROT = :PROT ORDER BY p.COD_CONC"));
        const ParsedSql sqlLeidas(QStringLiteral("SELECT l.COD_CONC, l.VAL_CONC, c.NOM_CONC FROM NM_DANTC l LEFT JOIN "
                                                 "NM_CONCE c ON c.COD_EMPR = l.COD_EMPR AND c.COD_CONC = l.COD_CONC"
                                                 " WHERE l.COD_EMPR = :EMPR AND l.RMT_ANTI = :RMT"));
        const ParsedSql sqlLineas(QStringLiteral(
            "INSERT INTO NM_DANTC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC)"
            " SELECT :USUA, :HORA, 'A', p.COD_EMPR, :RMT, p.COD_CONC, 0, :VAL * f.FAC_CONC FROM NM_PROTO p JOIN "
            "NM_FACON f"
            " ON f.COD_EMPR = p.COD_EMPR AND f.COD_CONC = p.COD_CONC WHERE p.COD_EMPR = :EMPR AND p.COD_PROT = :PROT "
            "AND :VAL * f.FAC_CONC > 0"));
        const ParsedSql sqlAnticipo(
            QStringLiteral("INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, "
                           "ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT,"
                           " COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, CAS_CONT, "
                           "ADJ_GUID, PAG_MENS)"
                           " VALUES (:USUA, :HORA, 'A', :EMPR, :RMT, :FECHA, :ANO, :EMPL, :CONT, :PROT, 0, :VAL, :TOT, "
                           ":CONS, 'A', 'N', 'N', :OBS, NULL, NULL, 'N')"));
        const QString usuario = gStCodiUsua, contrato = QStringLiteral("K-1");
        const double empleado = 1002, valor = 1;
        for (int i = 0; i < vueltas; ++i) {
            rondaDB.Medir(*servidor, [&] {
                const QString proveedor = QStringLiteral("DtsPTemporal");
                servidor->BeginTransaction();
                try {
                    if (bloqueo) servidor->Open(proveedor, sqlBloqueo, {1, empleado, contrato});
                    const QVariantList c =
                        servidor->Open(proveedor, sqlCifras, {1, empleado, contrato, y, y - 1}).rows.value(0);
                    const double tomado = c.value(0).toDouble(), tope = c.value(1).toDouble() + c.value(2).toDouble();
                    if (valor + tomado > tope)
                        throw Error(QStringLiteral("direct (b): the advance exceeds the ceiling"));
                    if (!c.value(3).isValid()) throw Error(QStringLiteral("direct (b): company 1 has no counter"));
                    const int leido = c.value(3).toInt(), n = std::max(leido, c.value(4).toInt() + 1);
                    if (servidor->Open(proveedor, sqlContador, {n + 1, 1, leido}).rows.size() != 1)
                        throw Error(QStringLiteral("direct (b): the counter changed meanwhile"));
                    for (const QVariantList& concepto : servidor->Open(proveedor, sqlConceptos, {1, 10}).rows)
                        if (!concepto.value(1).isValid())
                            throw Error(
                                QStringLiteral("direct (b): concept %1 has no factor").arg(concepto.value(0).toInt()));
                    const QDateTime ahora = QDateTime::currentDateTime();
                    servidor->Open(proveedor, sqlLineas, {usuario, ahora, n, valor, 1, 10});
                    servidor->Open(proveedor, sqlAnticipo,
                                   {usuario, ahora, 1, n, QDate::currentDate().startOfDay(), y, empleado, contrato, 10,
                                    valor, tomado + valor, c.value(1),
                                    QStringLiteral(" DESCRIPCION PARA ANTICIPOS/REMANENTES")});
                    if (servidor->Open(proveedor, sqlLeidas, {1, n}).rows.empty())
                        throw Error(QStringLiteral("direct (b): the advance has no lines"));
                    servidor->CommitTransaction();
                } catch (...) {
                    servidor->RollbackTransaction();
                    throw;
                }
            });
        }

        std::printf("Advance rules on %s, %d rounds, medians\n", postgres ? "PostgreSQL" : "SQLite", vueltas);
        Imprimir("(a) choosing an employee (type A, outside SENA mode), first round", conteoA, rondaA.requests.front(),
                 origen);
        Imprimir("(b) saving a new advance, prototype of three concepts, first round", conteoB, rondaB.requests.front(),
                 origen);
        // One line per figure; a goal is printed beside the figure it belongs to.
        bench::Table tabla("Figures: the rules against the direct statements");
        tabla.Add("(a) requests per round", "req", rondaA.Peticiones(), rondaDA.Peticiones(),
                  bench::Goal::Equal(kRequestsDeLasReglas));
        tabla.Add("(a) time", "us", rondaA.Mediana(), rondaDA.Mediana());
        tabla.Add("(b) requests per round", "req", rondaB.Peticiones(), rondaDB.Peticiones());
        tabla.Add("(b) time", "us", rondaB.Mediana(), rondaDB.Mediana());
        tabla.Print();
        // Each save adds an advance to the same contract: what the later saves read grows.
        const auto tramo = [](const Ronda& r, bool ultimos) {
            const size_t n = std::min<size_t>(10, r.tiempos.size());
            std::vector<double> t(ultimos ? r.tiempos.end() - static_cast<std::ptrdiff_t>(n) : r.tiempos.begin(),
                                  ultimos ? r.tiempos.end() : r.tiempos.begin() + static_cast<std::ptrdiff_t>(n));
            return ::Mediana(t);
        };
        if (vueltas >= 20) {
            bench::Growth crecimiento("(b) time per save, the contract's advances 1-10 against its last 10", "us");
            crecimiento.Add("rules", 1, tramo(rondaB, false), 1, tramo(rondaB, true));
            crecimiento.Add("direct", 1, tramo(rondaDB, false), 1, tramo(rondaDB, true));
            crecimiento.Print();
        }
        if (!rondaA.Parejas() || !rondaDA.Parejas() || !rondaB.Parejas() || !rondaDB.Parejas())
            std::printf("requests differ between rounds: (a) %s / %s, (b) %s / %s\n", rondaA.Rango().c_str(),
                        rondaDA.Rango().c_str(), rondaB.Rango().c_str(), rondaDB.Rango().c_str());

    } catch (const Error& e) {
        std::fprintf(stderr, "bench_rules: %s\n", qPrintable(e.Message()));
        return 1;
    }
    Application().Free(frmNmAntCe);
    Application().Free(dtmNmAntce);
    frmNmAntCe = nullptr;
    dtmNmAntce = nullptr;
    return 0;
}
