/*
 * Runs the server's remote calls against the demo data: free statements, a program's help keys and
 * the settlement function, then the demo's own contents and its installation. The fixture builds a
 * database, installs the demo and connects as its administrator, so each test starts from fresh
 * data and can change it freely. The calls report failure in different ways: EjecutarSQL and
 * ExecRemoteFunction answer a status and an error text, while the help keys and the installers
 * throw an Error. The last tests create the demo as a new SQLite file.
 */
#include <QFileInfo>
#include "DemoData.h"
#include "ServerTestData.h"
#include "TestDatabase.h"
#include "UserCompanies.h"

namespace zentra::test {
namespace {

class DemoFixture : public testing::Test {
protected:
    // Left to the class built on this fixture, which knows the engine of the running test.
    virtual Backend Engine() const = 0;
    void SetUp() override
    {
        // Comes before anything is opened, since an engine that is not at hand must not get as far
        // as making a database.
        ZENTRA_REQUIRE_BACKEND(Engine());
        db = std::make_unique<TestDatabase>(Engine());
        admin = db->InstallDemo();
        server = db->Connect(admin);
    }
    // Members are destroyed in reverse order, so the server's session ends before the database it
    // uses goes away. Keep db declared ahead of server.
    std::unique_ptr<TestDatabase> db;
    TestUser admin;
    std::unique_ptr<IAppServer> server;
};

class OnDemo : public OnEngines<DemoFixture> {};

TEST_P(OnDemo, EjecutarSqlReportsRowsChangedOrTheServersText)
{
    // The statement travels as a list holding one text, with its lines ended by CR LF. Success
    // answers 0, the number of rows changed and an empty error.
    QVariant sql =
        QVariantList{S("UPDATE GN_CORMT\r\nSET RMT_MAXI = 5\r\nWHERE COD_EMPR = 1\r\n  AND NOM_TABL = 'NM_ANTCE'\r\n")};
    QVariant rows;
    QString error;
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(0));
    EXPECT_EQ(rows, QVariant(1));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(Scalar(*server, S("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(), 5);

    // A QStringList must serve as well as a QVariantList. The demo holds two such lines for
    // company 1, hence the 2.
    sql = QStringList{S("DELETE FROM NM_DANTC\r\nWHERE COD_EMPR = 1\r\n")};
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(0));
    EXPECT_EQ(rows, QVariant(2));

    // The server's text is Spanish; what the engine said is only in the details.
    struct Failure {
        const char* what;
        QVariant sql;
        const char* errorHas;
        const char* detailsHave;  // empty: the refusal is the server's own, without details
    };
    const Failure failures[] = {
        {"unknown table", QVariantList{S("UPDATE NO_EXISTE SET X = 1\r\n")}, "rechazó la operación; no se guardó nada",
         "no_existe"},
        {"placeholder", QVariantList{S("DELETE FROM NM_ANTCE WHERE COD_EMPR = :E")}, ":E", ""},
        {"two texts", QVariantList{S("DELETE FROM NM_ANTCE"), S("DELETE FROM NM_DANTC")}, "una sola", ""},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        QVariant text = f.sql;
        // Emptied for each case, so that a text left by the one before cannot satisfy the check.
        error.clear();
        EXPECT_EQ(server->EjecutarSQL(text, rows, error), QVariant(1));
        EXPECT_TRUE(error.contains(S(f.errorHas), Qt::CaseInsensitive)) << error.toStdString();
        // The table's name, which the engine would mention, belongs in the details and not in the
        // message. Case is ignored because PostgreSQL folds unquoted names to lower case.
        EXPECT_FALSE(error.contains(S("no_existe"), Qt::CaseInsensitive)) << error.toStdString();
        const QString details = server->LastErrorDetails();
        if (*f.detailsHave)
            EXPECT_TRUE(details.contains(S(f.detailsHave), Qt::CaseInsensitive)) << details.toStdString();
        else
            EXPECT_TRUE(details.isEmpty()) << details.toStdString();
    }
    // Two of the refused texts hold a DELETE on this table, one of them without a WHERE; the five
    // advances show that neither ran.
    EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE")).toInt(), 5);
}

TEST_P(OnDemo, HelpKeysOfAProgram)
{
    QString type = admin.type, code = admin.code;
    // The user text is the code, the password and a last part, parted by spaces.
    const QString user = admin.code + S(" ") + admin.password + S(" 1AD");
    QVariant names = QVariantList{S("\"ZBiEmple\"")}, result;
    server->BuscarPathProgramaArreglo(names, user, type, code, result);
    EXPECT_EQ(result.toList(), QVariantList{S("COD_EMPL,NOM_EMPL,APE_EMPL")});

    names = QVariantList{S("\"ZNoExiste\"")};
    server->BuscarPathProgramaArreglo(names, user, type, code, result);
    // An unknown program still gets its place in the answer, as an empty text, so the result has
    // one entry for the one name asked.
    EXPECT_EQ(result.toList(), QVariantList{QString()});

    // A peer's name in the user text is not taken on trust.
    names = QVariantList{S("\"ZBiEmple\"")};
    // The password is the administrator's right one, so the refusal must come from the name not
    // being that of the connected user.
    const Error e = Thrown([&] {
        server->BuscarPathProgramaArreglo(names, S("OTRO ") + admin.password + S(" 1AD"), type, code, result);
    });
    EXPECT_EQ(e.Code(), ErrorCode::Login);
    EXPECT_FALSE(e.Message().contains(admin.password));
}

// The arguments are a plain QVariant so that a case can pass something that is not a list. The
// value is compared when the status is 0, and errorHas otherwise.
struct SettleCase {
    const char* what;
    int company;
    QVariant args;
    int status;
    double value;
    const char* errorHas;
};
void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.what; }

const QString kContract = QStringLiteral("2022-014");
// The last argument is multiplied by the factor of the concept before it: 1000000 × 1 gives
// 1000000 for concept 120, and × 0 gives 0 for 121. A factor of 0 is a valid result, while a
// missing factor is an error. The text "120" is refused although it could be read as a number.
const SettleCase kSettlements[] = {
    {"factor 1", 1, QVariantList{1010123456.0, kContract, 120, 1000000.0}, 0, 1000000.0, ""},
    {"factor 0", 1, QVariantList{1010123456.0, kContract, 121, 1000000.0}, 0, 0.0, ""},
    {"other company", 2, QVariantList{1020304050.0, QStringLiteral("S-2021-101"), 120, 750000.5}, 0, 750000.5, ""},
    {"no factor", 1, QVariantList{1010123456.0, kContract, 130, 1000000.0}, -1, 0,
     "concepto 130 no tiene factor de liquidación en la empresa 1"},
    {"no factor in this company", 2, QVariantList{1020304050.0, QStringLiteral("S-2021-101"), 130, 1.0}, -1, 0,
     "empresa 2"},
    {"three arguments", 1, QVariantList{1010123456.0, kContract, 120}, -1, 0, "LiquidarConcepto espera"},
    {"text for a number", 1, QVariantList{1010123456.0, kContract, QStringLiteral("120"), 1.0}, -1, 0,
     "LiquidarConcepto espera"},
    {"not a list", 1, QVariant(QStringLiteral("120")), -1, 0, "LiquidarConcepto espera"},
};

class LiquidarConcepto : public OnEnginesWithCases<DemoFixture, SettleCase> {};

TEST_P(LiquidarConcepto, IsTheAdvanceTimesTheCompanysFactor)
{
    const SettleCase& c = TheCase();
    // The factor is looked up in the session's company, not in an argument, so this must come
    // before the call.
    server->SetCompany(c.company);
    QVariant result;
    QString error;
    // Failure is -1 here, unlike the 1 of EjecutarSQL.
    EXPECT_EQ(server->ExecRemoteFunction(S("LiquidarConcepto"), c.args, result, error), c.status);
    if (c.status == 0)
        EXPECT_EQ(result.toList(), QVariantList{c.value});
    else
        EXPECT_TRUE(error.contains(S(c.errorHas))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, LiquidarConcepto, testing::Combine(AllBackends(), testing::ValuesIn(kSettlements)),
                         BackendCaseName<SettleCase>);

TEST_P(OnDemo, AnUnknownRemoteFunctionIsRefusedByItsName)
{
    QVariant result;
    QString error;
    EXPECT_EQ(server->ExecRemoteFunction(S("NoExiste"), QVariantList{}, result, error), -1);
    EXPECT_TRUE(error.contains(S("NoExiste")));
}

TEST_P(OnDemo, DemoHoldsWhatTheModuleExpects)
{
    const ResultSet companies =
        Select(*server, S("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, BMP_REPO FROM GN_EMPRE ORDER BY COD_EMPR"));
    // Stops the test on another count, as the lines below index both rows.
    ASSERT_EQ(companies.rows.size(), 2);
    EXPECT_EQ(companies.rows[0][1].toString(), S("ZENTRA DEMOSTRACION S.A.S."));
    EXPECT_EQ(companies.rows[0][2].toString(), S("900123456"));
    EXPECT_EQ(companies.rows[1][1].toString(), S("SERVICIO NACIONAL DE APRENDIZAJE SENA"));
    EXPECT_EQ(companies.rows[1][2].toString(), S("899999034"));
    // The picture is kept as Base64 text; once decoded it must begin with the PNG signature, the
    // byte 0x89 and the letters PNG.
    EXPECT_TRUE(QByteArray::fromBase64(companies.rows[0][3].toString().toLatin1()).startsWith("\x89PNG"));

    EXPECT_EQ(CompaniesOfUser(*server), (QList<int>{1, 2}));
    EXPECT_EQ(server->UserType(), S("AD"));
    struct Count {
        const char* sql;
        int expected;
    };
    // Most entries count rows, but the RMT_MAXI one reads a stored value. Company 1 has a GN_CORMT
    // row for NM_ANTCE holding 4 and company 2 has none. The last query counts employees with more
    // than one contract in the same company.
    const Count counts[] = {
        {"SELECT COUNT(*) FROM NM_PACES P JOIN NM_TPROT T ON T.COD_EMPR = P.COD_EMPR AND T.COD_PROT = P.PRO_ANTI "
         "WHERE T.NOM_PROT = 'ANTICIPO CESANTIAS'", 2},
        {"SELECT COUNT(*) FROM NM_TPROT WHERE ACT_ESTA = 'B'", 2},
        {"SELECT COUNT(*) FROM GN_CORMT WHERE NOM_TABL = 'NM_ANTCE' AND COD_EMPR = 2", 0},
        {"SELECT RMT_MAXI FROM GN_CORMT WHERE NOM_TABL = 'NM_ANTCE' AND COD_EMPR = 1", 4},
        {"SELECT COUNT(*) FROM NM_CESEN WHERE TIP_CESA = 'P'", 2},
        {"SELECT COUNT(DISTINCT ANO_LIQU) FROM NM_CESEN WHERE COD_EMPR = 1", 5},
        {"SELECT COUNT(*) FROM (SELECT COD_EMPL FROM NM_CONTR GROUP BY COD_EMPR, COD_EMPL HAVING COUNT(*) > 1) X", 2},
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Scalar(*server, S(c.sql)).toInt(), c.expected);
    }
}

TEST_P(OnDemo, SecondInstallIsRefused)
{
    // Another user and password are given, so the refusal cannot come from the administrator's
    // name being taken. The count then shows that no company was added.
    EXPECT_THROW(InstallDemo(*db->Admin(), S("Otra-Clave-1"), S("ADMIN2"), HashStrength::Minimal), Error);
    EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM GN_EMPRE")).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, OnDemo, AllBackends(), BackendParamName);

TEST(DemoFile, CreatesANewFileAndRefusesAnExistingOne)
{
    TempSqliteFile file;
    const QString password = RandomText(12);
    CreateDemoSqliteDatabase(file.Path(), password, HashStrength::Minimal);
    ServerConfig c;
    c.engine = S("SQLITE");
    c.database = file.Path();
    c.user = S("ADMIN");
    c.password = password;
    // The session is a temporary that ends with this statement, so it no longer holds the file
    // when the second creation is tried.
    EXPECT_EQ(ConnectAppServer(c)->UserType(), S("AD"));

    EXPECT_THROW(CreateDemoSqliteDatabase(file.Path(), password, HashStrength::Minimal), Error);
    // Logging in again with the same password shows that the refused creation left the first
    // database in place.
    EXPECT_EQ(ConnectAppServer(c)->UserCode(), S("ADMIN"));
}

TEST(DemoFile, EmptyPasswordIsRefusedAndLeavesNoFile)
{
    TempSqliteFile file;
    // The refusal must leave nothing at the path, or a later attempt with a proper password would
    // be turned away by the file already there.
    EXPECT_THROW(CreateDemoSqliteDatabase(file.Path(), QString()), Error);
    EXPECT_FALSE(QFileInfo::exists(file.Path()));
}

}  // namespace
}  // namespace zentra::test
