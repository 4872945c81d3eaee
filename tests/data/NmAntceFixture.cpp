#include "NmAntceFixture.h"
#include "Application.h"
#include "Globals.h"
#include "ServerAdmin.h"
#include <gtest/gtest.h>

using namespace zentra;

namespace zt {

// The seed and the expected values of the tests both take their years from here, so "the previous
// year" means the same rows in whichever year the tests run.
int AnoActual() { return QDate::currentDate().year(); }

namespace {

// Returns the whole seed as one script, appended in the order company data, employees, contracts,
// settlements, advances and the one advance line. Several tests depend on exact amounts and
// numbers in it, so a changed row has to be followed into their expected values.
QString Semilla()
{
    const int y = AnoActual();
    // Gives the year as text because it is pasted into the SQL as it stands; in 2030, ano(1) is
    // 2029.
    const auto ano = [y](int menos) { return QString::number(y - menos); };
    // The result carries its own single quotes, so the statements that use it must not quote its
    // placeholder. In 2030, fecha(1, "12-31") gives '2029-12-31 00:00:00.000' with the quotes.
    const auto fecha = [y](int menos, const char* dia) {
        return QStringLiteral("'%1-%2 00:00:00.000'").arg(y - menos).arg(QLatin1String(dia));
    };
    // The year, the date and both amounts come in as ready SQL text. That lets a caller pass the
    // word NULL for an amount, as employee 1010 needs, or a fixed year such as 2020.
    const auto cesen = [&](int empr, int empl, const char* cont, const QString& anoLiqu, const QString& fec,
                           const char* tipo, const QString& cons, const QString& caus) {
        return QStringLiteral(
                   "INSERT INTO NM_CESEN (COD_EMPR, COD_EMPL, NRO_CONT, ANO_LIQU, FEC_LIQU, TIP_CESA, CES_CONS, "
                   "CES_CAUS) VALUES (%1, %2, '%3', %4, %5, '%6', %7, %8);\n")
            .arg(empr)
            .arg(empl)
            .arg(QLatin1String(cont), anoLiqu, fec, QLatin1String(tipo), cons, caus);
    };
    // Every seeded advance is of year Y, type 'A' and prototype 10, with CES_CONS fixed at
    // 1,000,000 whatever the employee's settlement says.
    const auto anticipo = [&](int empr, int rmt, int empl, const char* cont, double valor, const char* procesado) {
        // Each arg() call replaces all occurrences of the lowest placeholder left, so the order of
        // the calls matters. %1 fills both ACT_HORA and FEC_LIQU, and %7 fills both VAL_ANTI and
        // TOT_ANTI. The amount is formatted with 'f' and two decimals so that it can't come out in
        // exponent notation.
        return QStringLiteral(
                   "INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, "
                   "COD_EMPL, NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, "
                   "EST_ANTI, OBS_ERVA, PAG_MENS) VALUES ('SEMILLA', %1, 'A', %2, %3, %1, %4, %5, '%6', 10, 0, "
                   "%7, %7, 1000000, 'A', '%8', 'N', 'GUARDADO', 'N');\n")
            .arg(fecha(0, "01-15"))
            .arg(empr)
            .arg(rmt)
            .arg(y)
            .arg(empl)
            .arg(QLatin1String(cont))
            .arg(valor, 0, 'f', 2)
            .arg(QLatin1String(procesado));
    };
    QString s;
    // Only companies 1 and 2 get a GN_EMPRE row; the test of a company without a name relies on
    // company 5 having none. The counters differ on purpose: a usable one, one for another table,
    // one that is NULL, and one of a company that the tests expect to stay untouched.
    s += QStringLiteral(
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (1, 'EMPRESA UNO', '900000001');\n"
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (2, 'EMPRESA DOS', '899999034');\n"
        "INSERT INTO NM_PACES (COD_EMPR, PRO_ANTI) VALUES (1, 10);\n"
        "INSERT INTO NM_PACES (COD_EMPR, PRO_ANTI) VALUES (2, 10);\n"
        "INSERT INTO NM_PACES (COD_EMPR, PRO_ANTI) VALUES (3, NULL);\n"
        "INSERT INTO NM_PACES (COD_EMPR, PRO_ANTI) VALUES (5, 10);\n"
        "INSERT INTO NM_PACES (COD_EMPR, PRO_ANTI) VALUES (6, 10);\n"
        "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (1, 10, 'PROTO ANTICIPOS', 'A');\n"
        "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (1, 20, 'SIN CONCEPTOS', 'A');\n"
        "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (2, 10, 'PROTO DOS', 'A');\n"
        "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 120, 'ANTICIPO');\n"
        "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 121, 'RETENCION');\n"
        "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 122, 'AJUSTE');\n"
        "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, 130, 'OTRO');\n"
        "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (2, 120, 'ANTICIPO');\n"
        "INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 10, 120);\n"
        "INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 10, 121);\n"
        "INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 10, 122);\n"
        "INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (2, 10, 120);\n"
        "INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, 120, 1);\n"
        "INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, 121, 0);\n"
        "INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, 122, -0.005);\n"
        "INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (2, 120, 1);\n"
        "INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (1, 'NM_ANTCE', 41);\n"
        "INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (2, 'NM_OTRA', 77);\n"
        "INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (5, 'NM_ANTCE', NULL);\n"
        "INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (9, 'NM_ANTCE', 900);\n");
    struct E { int empr; int empl; const char* nom; const char* ape; };
    // Employees 5001 and 6001 get a contract below but no settlement; the numbering test adds
    // theirs before it saves an advance.
    const E empleados[] = {{1, 1001, "ANA MARIA", "ROJAS"}, {1, 1002, "LUIS", "PEREZ"},  {1, 1003, "SIN", "CONTRATO"},
                           {1, 1004, "PRO", "CESADO"},      {1, 1005, "EDI", "TADO"},    {1, 1006, "DOS", "CLIENTES"},
                           {1, 1007, "MIL", "PESOS"},       {1, 1008, "VARIOS", "ANOS"}, {1, 1009, "ULTIMA", "LIQUIDA"},
                           {1, 1010, "NULOS", "CESEN"},     {1, 1011, "DEFI", "NITIVA"}, {2, 2001, "SENA", "UNO"},
                           {5, 5001, "CINCO", "UNO"},       {6, 6001, "SEIS", "UNO"}};
    for (const E& e : empleados)
        s += QStringLiteral(
                 "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (%1, %2, '%3', '%4');\n")
                 .arg(e.empr)
                 .arg(e.empl)
                 .arg(QLatin1String(e.nom), QLatin1String(e.ape));
    struct C { int empr; int empl; const char* cont; int ind; };
    // C-2 goes in before C-1 although its IND_ACTI is higher, so a look-up that took the first
    // inserted row would pick the wrong contract for 1001.
    const C contratos[] = {{1, 1001, "C-2", 2}, {1, 1001, "C-1", 1}, {1, 1002, "K-1", 1}, {1, 1004, "P-1", 1},
                           {1, 1005, "E-1", 1}, {1, 1006, "X-1", 1}, {1, 1007, "M-1", 1}, {1, 1008, "A-1", 1},
                           {1, 1009, "U-1", 1}, {1, 1010, "N-1", 1}, {1, 1011, "F-1", 1}, {2, 2001, "D-1", 1},
                           {5, 5001, "F-1", 1}, {6, 6001, "G-1", 1}};
    for (const C& c : contratos)
        s +=
            QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (%1, %2, '%3', %4);\n")
                .arg(c.empr)
                .arg(c.empl)
                .arg(QLatin1String(c.cont))
                .arg(c.ind);
    s += cesen(1, 1001, "C-1", ano(1), fecha(1, "12-31"), "A", QStringLiteral("1000000"), QStringLiteral("150000"));
    // The half peso matters: the definitive severance is expected back as 850400.5, while an
    // advance of type "D" is filled with 850400.
    s += cesen(1, 1001, "C-1", ano(3), fecha(3, "06-30"), "P", QStringLiteral("850400.5"), QStringLiteral("0"));
    s += cesen(1, 1001, "C-2", ano(1), fecha(1, "12-31"), "A", QStringLiteral("500000"), QStringLiteral("0"));
    s += cesen(1, 1002, "K-1", ano(1), fecha(1, "12-31"), "A", QStringLiteral("1000000"), QStringLiteral("150000"));
    s += cesen(1, 1005, "E-1", ano(1), fecha(1, "12-31"), "A", QStringLiteral("1000000"), QStringLiteral("0"));
    s += cesen(1, 1006, "X-1", ano(1), fecha(1, "12-31"), "A", QStringLiteral("1000000"), QStringLiteral("0"));
    s += cesen(1, 1007, "M-1", ano(1), fecha(1, "12-31"), "A", QStringLiteral("1000"), QStringLiteral("0"));
    s += cesen(1, 1008, "A-1", QStringLiteral("2020"), QStringLiteral("'2020-12-31 00:00:00.000'"), "A",
               QStringLiteral("400000"), QStringLiteral("0"));
    s += cesen(1, 1008, "A-1", QStringLiteral("2019"), QStringLiteral("'2019-12-31 00:00:00.000'"), "A",
               QStringLiteral("999"), QStringLiteral("0"));
    // The two rows of 1009 split the roles: the year Y-1 row holds the consolidated amount, and
    // the row with the later date, of year Y-2, holds the accrued amount that counts.
    s += cesen(1, 1009, "U-1", ano(1), fecha(1, "06-30"), "A", QStringLiteral("1000000"), QStringLiteral("70000"));
    s += cesen(1, 1009, "U-1", ano(2), fecha(1, "12-31"), "A", QStringLiteral("0"), QStringLiteral("90000"));
    s += cesen(1, 1010, "N-1", ano(1), fecha(1, "12-31"), "A", QStringLiteral("NULL"), QStringLiteral("NULL"));
    s += cesen(1, 1011, "F-1", ano(1), fecha(1, "12-31"), "A", QStringLiteral("1000000"), QStringLiteral("0"));
    s += cesen(1, 1011, "F-1", ano(2), fecha(2, "12-31"), "P", QStringLiteral("600000"), QStringLiteral("0"));
    s += cesen(2, 2001, "D-1", ano(1), fecha(1, "12-31"), "A", QStringLiteral("5000000"), QStringLiteral("0"));
    // Numbers 5 to 9 are stored in company 1 while its counter stands at 41. The tests of a
    // counter that lags behind set it back into this range.
    s += anticipo(1, 5, 1001, "C-1", 200000, "N");
    s += anticipo(1, 6, 1002, "K-1", 300000, "N");
    s += anticipo(1, 7, 1004, "P-1", 1000, "S");
    s += anticipo(1, 8, 1004, "P-1", 1000, "s");
    s += anticipo(1, 9, 1005, "E-1", 600000, "N");
    s += anticipo(2, 3, 2001, "D-1", 1000, "N");
    s += anticipo(2, 17, 2001, "D-1", 1000, "N");
    s += anticipo(5, 30, 5001, "F-1", 1000, "N");
    s += anticipo(9, 500, 5001, "F-1", 1000, "N");
    // This line belongs to advance 5 and is the only seeded one; the tests of scrolling and
    // deleting count on exactly one line there.
    s += QStringLiteral(
             "INSERT INTO NM_DANTC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, SEC_CONC, VAL_CONC) "
             "VALUES ('SEMILLA', %1, 'A', 1, 5, 120, 0, 200000);\n")
             .arg(fecha(0, "01-15"));
    return s;
}

}  // namespace

// The schema must be in place before the script inserts into it. The administrator connection is
// kept afterwards, as Valor, Cuenta and Exec all work through it.
BaseAnticipos::BaseAnticipos(test::Backend backend) : db(std::make_unique<test::TestDatabase>(backend))
{
    db->InstallSchema();
    user = db->MakeUser(QStringLiteral("AD"), {1, 2, 3, 4, 5, 6});
    admin = db->Admin();
    admin->RunScript(Semilla());
}

// Every call opens a further connection for the same user and wraps it, so hooks set on one
// returned server don't affect another.
std::shared_ptr<ServidorPrueba> BaseAnticipos::NuevoServidor()
{
    return std::make_shared<ServidorPrueba>(std::shared_ptr<IAppServer>(db->Connect(user)));
}

// Returns the first column of the first row. No row at all gives an invalid QVariant, which
// toInt() turns into 0, so a caller that must tell the two apart has to look at the variant
// itself.
QVariant BaseAnticipos::Valor(const QString& sql)
{
    const ResultSet r = admin->Query(sql);
    return r.rows.isEmpty() ? QVariant() : r.rows.first().value(0);
}

// Both arguments are pasted into the statement as SQL text, and the condition can't be empty
// because WHERE is always written.
int BaseAnticipos::Cuenta(const QString& tabla, const QString& donde)
{
    return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla + QStringLiteral(" WHERE ") + donde).toInt();
}

// Runs on the administrator connection, past the test's client server, so its hooks and its list
// of executed statements don't see this statement.
void BaseAnticipos::Exec(const QString& sql) { admin->Execute(sql); }

ModuloDatos::ModuloDatos(std::shared_ptr<IAppServer> servidor)
{
    conexion.SetAppServer(std::move(servidor));
    // As the main form hands it over: the company in which the server values the concepts.
    conexion.SetCompany(Application().Tag());
    cdsGnEmpre.setObjectName(QStringLiteral("CdsGnEmpre"));
    cdsGnEmpre.SetRemoteServer(&conexion);
    cdsGnEmpre.SetProviderName(QStringLiteral("DtsPGnEmpre"));
    cdsGnEmpre.SQL().Add(QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
    // Opened after the connection, provider and SQL are set, since opening is what sends the query
    // through them.
    cdsGnEmpre.Open();
    // The data module receives the addresses of sibling members. They are declared before dtm in
    // ModuloDatos, so they are destroyed after it and the pointers hold for its whole life.
    dtm.SetMainForm(&forma, &conexion, &cdsGnEmpre);
}

// The backend check stands first, before a database is created. The company tag and the user code
// come next, ahead of the module that needs them. The advances are opened last, so each test
// starts with an open dataset and can call Insert or Locate at once.
void EntornoAnticipos::SetUp()
{
    ZENTRA_REQUIRE_BACKEND(Engine());
    base = std::make_unique<BaseAnticipos>(Engine());
    Application().SetTag(1);
    gStCodiUsua = base->user.code;
    servidor = base->NuevoServidor();
    modulo = std::make_unique<ModuloDatos>(servidor);
    dtm().QryNmAntce->Open();
}

// Releases from the top down: the module uses the client connection, and the connection needs the
// database. Resetting an empty pointer does nothing, so this also works when SetUp stopped early.
void EntornoAnticipos::TearDown()
{
    modulo.reset();
    servidor.reset();
    base.reset();
}

// The type has to be set before the employee, because choosing the employee already fills the
// value according to the type: 1001 with "D" gets 850,400, with "A" 0. "A" is left alone as it is
// the default of a new record. The dataset stays in insert state for the caller to post or cancel.
void EntornoAnticipos::NuevoCon(double empleado, const QString& tipo)
{
    dtm().QryNmAntce->Insert();
    if (tipo != QLatin1String("A")) dtm().QryNmAntceTIP_ANTI->SetAsString(tipo);
    dtm().QryNmAntceCOD_EMPL->SetAsFloat(empleado);
}

}  // namespace zt
