// What an application user can reach on PostgreSQL when it bypasses the product and types its own
// SQL (as psql would): the rows of its companies and nothing of the users, their companies or the
// schema versions. Checked on a database installed at the latest version and on one upgraded from
// the first version by the administrator.
#include "AdminDriver.h"
#include "EmbeddedSql.h"
#include "SqlDriver.h"
#include "PgSession.h"
#include "Schema.h"
#include "ServerTestData.h"
#include "TestDatabase.h"
#include "UserCompanies.h"
#include <algorithm>

namespace zentra::test {
namespace {

// Every table whose rows belong to a company, with a row of company %1 that fits it, and what an
// application role may do to its rows (I insert, U update, D delete): the users' companies are the
// administrator's, the history of the advances and the companies' procedure settings are only read,
// a procedure is created and ended with its advance, a document received is never changed.
struct CompanyTable {
    const char* name;
    // Column list and values to follow INSERT INTO and the table's name; %1 is replaced wherever
    // it appears, so NM_ANSOP can use it more than once.
    const char* row;
    // Default for the tables where the role may do all three; an empty string means read-only.
    const char* writes = "IUD";
};
// A table with a COD_EMPR column that is not listed here fails EveryTableWithACompanyIsCovered,
// and its entry then drives the read, write and policy tests too.
const CompanyTable kCompanyTables[] = {
    {"NM_ANTCE", "(COD_EMPR, RMT_ANTI) VALUES (%1, 9001)"},
    {"NM_DANTC", "(COD_EMPR, RMT_ANTI, COD_CONC) VALUES (%1, 9001, 120)"},
    {"NM_PACES", "(COD_EMPR, PRO_ANTI) VALUES (%1, 10)"},
    {"GN_CORMT", "(COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (%1, 'NM_OTRA', 1)"},
    {"NM_CESEN", "(COD_EMPR, COD_EMPL, NRO_CONT) VALUES (%1, 1, 'X-1')"},
    {"NM_CONTR", "(COD_EMPR, COD_EMPL, NRO_CONT) VALUES (%1, 1, 'X-1')"},
    {"BI_EMPLE", "(COD_EMPR, COD_EMPL) VALUES (%1, 1)"},
    {"NM_TPROT", "(COD_EMPR, COD_PROT) VALUES (%1, 77)"},
    {"NM_PROTO", "(COD_EMPR, COD_PROT, COD_CONC) VALUES (%1, 77, 120)"},
    {"NM_CONCE", "(COD_EMPR, COD_CONC) VALUES (%1, 777)"},
    {"NM_FACON", "(COD_EMPR, COD_CONC, FAC_CONC) VALUES (%1, 777, 1)"},
    {"GN_EMPRE", "(COD_EMPR, NOM_EMPR) VALUES (%1, 'OTRA')"},
    {"GN_NOTAS", "(COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP) VALUES (%1, 'F', 'C', 'V')"},
    {"GN_UEMPR", "(COD_USUA, COD_EMPR) VALUES (CURRENT_USER, %1)", ""},
    {"NM_ANTDE", "(ID_ANTI, COD_EMPR, RMT_ANTI, EST_TRAM, FEC_SOLI) VALUES (9001, %1, 9001, 'S', CURRENT_TIMESTAMP)",
     "U"},
    // The procedure of advance 1 of company 1 is the first made, that of company 2's the fourth.
    {"NM_ANSOP",
     "(ID_ANTI, NRO_SOPO, COD_EMPR, RMT_ANTI, COD_DEST, COD_REQU, FEC_DOCU, USU_RECI, FEC_RECI, NOM_ARCH, "
     "TIP_ARCH, TAM_ARCH, SHA_ARCH, CON_ARCH) VALUES (CASE %1 WHEN 1 THEN 1 ELSE 4 END, 99, %1, 1, 'VIV_COMPRA', "
     "'PROMESA', CURRENT_TIMESTAMP, CURRENT_USER, CURRENT_TIMESTAMP, 'x.pdf', 'PDF', 9, 'x', 'JVBERi0xLjQK')",
     "I"},
    {"NM_ANEVE",
     "(ID_ANTI, NRO_EVEN, COD_EMPR, RMT_ANTI, NRO_TRAN, USU_EVEN, FEC_EVEN) VALUES (1, 99, %1, 1, 0, CURRENT_USER, "
     "CURRENT_TIMESTAMP)",
     ""},
    {"NM_ANCAM", "(ID_ANTI, NRO_EVEN, NRO_CAMB, COD_EMPR, NOM_TABL, NOM_CAMP) VALUES (1, 1, 999, %1, 'NM_ANTCE', 'X')",
     ""},
    {"NM_PATRA", "(COD_EMPR, APR_DIST, ANT_CAUS) VALUES (%1, 'N', 'S')", ""},
    // The documents' counters are raised, never deleted: a number would be handed out twice.
    {"NM_CORCA", "(COD_EMPR, NRO_CART, NRO_COMP) VALUES (%1, 0, 0)", "IU"},
};
const char* const kAdminTables[] = {"GN_USUAR", "GN_UEMPR", "GN_VERSI"};

// The schema of the first version alone, as a database made before row-level security holds it.
void InstallFirstVersion(AdminConnection& admin)
{
    // The engine this database is not; files tied to it are skipped and the rest of version 1 runs
    // in the order of the array.
    const embedded::ScriptEngine other = admin.Engine() == S("SQLITE") ? embedded::ScriptEngine::PostgresOnly
                                                                       : embedded::ScriptEngine::SqliteOnly;
    admin.RunScript(S("CREATE TABLE GN_VERSI (NUM_VERS INTEGER NOT NULL PRIMARY KEY)"));
    for (int i = 0; i < embedded::kSchemaFileCount; ++i) {
        const embedded::SqlFile& file = embedded::kSchemaFiles[i];
        if (file.version == 1 && file.engine != other) admin.RunScript(QString::fromUtf8(file.text));
    }
    // Recording version 1 is what lets ApplySchema later see that the newer versions are still to
    // be applied.
    admin.Execute(S("INSERT INTO GN_VERSI (NUM_VERS) VALUES (1)"));
}

// What AddUser granted before: every privilege of the application on every table.
void GrantAsBefore(AdminConnection& admin, const TestUser& user)
{
    // ON ALL TABLES reaches the tables that exist at this moment; those made by a later version
    // get nothing from it. The role name is quoted because it is an identifier, which SQL
    // parameters cannot carry.
    admin.RunScript(S("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO ")
                    + AdminDriver::Of(admin).QuoteIdentifier(user.code));
}

// The two ways to the same schema; each CompanySecurity test runs on both, so an upgrade that
// forgets a grant or a policy shows up as a difference between them.
enum class Made { Installed, Upgraded };
const char* MadeName(Made made) { return made == Made::Installed ? "Installed" : "Upgraded"; }
void PrintTo(Made made, std::ostream* out) { *out << MadeName(made); }

// Demo data in companies 1 and 2 (and counters and notes in both), a clerk allowed on company 1
// and a peer allowed on both. Upgraded: made at the first version with the users of those days,
// then brought up to date by the administrator.
struct SecuredDatabase {
    std::unique_ptr<TestDatabase> db;
    TestUser clerk, peer;
};

// Installs the schema or its first version, loads the demo data, makes the two users and, for
// Upgraded, repeats the old grants before ApplySchema. That order counts: granting after the
// upgrade would give back the very rights it is there to revoke. The documents, settings and
// counters come last, when both ways have arrived at the latest version.
SecuredDatabase MakeSecuredDatabase(Made made)
{
    SecuredDatabase s;
    s.db = std::make_unique<TestDatabase>(Backend::Postgres);
    if (made == Made::Upgraded)
        InstallFirstVersion(*s.db->Admin());
    else
        s.db->InstallSchema();
    auto admin = s.db->Admin();
    admin->RunScript(QString::fromUtf8(embedded::kDemoScript));
    admin->RunScript(S("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (2, 'NM_DANTC', 3);"
                       "INSERT INTO GN_NOTAS (COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP, TEX_NOTA) "
                       "VALUES (1, 'TfrmNmAntCe', 'RMT_ANTI', '1', 'NOTA UNO');"
                       "INSERT INTO GN_NOTAS (COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP, TEX_NOTA) "
                       "VALUES (2, 'TfrmNmAntCe', 'RMT_ANTI', '1', 'NOTA DOS')"));
    s.clerk = s.db->MakeUser(S("OP"), {1});
    s.peer = s.db->MakeUser(S("AD"), {1, 2});
    if (made == Made::Upgraded) {
        GrantAsBefore(*admin, s.clerk);
        GrantAsBefore(*admin, s.peer);
        admin->ApplySchema();
    }
    // A document received for advance 1 of each company (with its event), and both companies'
    // procedure settings.
    admin->RunScript(
        S("INSERT INTO NM_ANSOP (ID_ANTI, NRO_SOPO, COD_EMPR, RMT_ANTI, COD_DEST, COD_REQU, FEC_DOCU, USU_RECI, "
          "FEC_RECI, NOM_ARCH, TIP_ARCH, TAM_ARCH, SHA_ARCH, CON_ARCH) SELECT ID_ANTI, 1, COD_EMPR, RMT_ANTI, "
          "'VIV_COMPRA', 'PROMESA', CURRENT_TIMESTAMP, 'ADMIN', CURRENT_TIMESTAMP, 'promesa.pdf', 'PDF', 9, 'x', "
          "'JVBERi0xLjQK' FROM NM_ANTDE WHERE RMT_ANTI = 1;"
          "INSERT INTO NM_PATRA (COD_EMPR, APR_DIST, ANT_CAUS) VALUES (1, 'S', 'N'), (2, 'N', 'N');"
          // The documents' counters: the upgrade made them for the companies there.
          "INSERT INTO NM_CORCA (COD_EMPR, NRO_CART, NRO_COMP) SELECT COD_EMPR, 3, 1 FROM GN_EMPRE "
          "WHERE COD_EMPR NOT IN (SELECT COD_EMPR FROM NM_CORCA)"));
    return s;
}

std::unique_ptr<PgSession> SessionOf(const TestDatabase& db, const TestUser& user)
{
    return std::make_unique<PgSession>(*TestPgCluster(), db.PgDatabase(), user.code, user.password);
}

// With no user given the session is the administrator's, whose counts are not cut down by the row
// rules.
std::unique_ptr<PgSession> AdminSession(const TestDatabase& db)
{
    return std::make_unique<PgSession>(*TestPgCluster(), db.PgDatabase());
}

// Rows per table and company, as the administrator sees them.
QStringList RowCounts(const PgSession& admin)
{
    // An entry reads like "NM_ANTCE 1=3": company 1 has three rows. A company left without rows in
    // a table gives no entry, so a full deletion shows as a missing one.
    QStringList counts;
    for (const CompanyTable& t : kCompanyTables)
        for (const QStringList& row :
             admin.Must(S("SELECT COD_EMPR, COUNT(*) FROM %1 GROUP BY COD_EMPR ORDER BY 1").arg(S(t.name))).rows)
            counts.append(S(t.name) + QLatin1Char(' ') + row.join(QLatin1Char('=')));
    return counts;
}

// clerk runs what is being tested and admin tells what really happened. Both sessions are declared
// after s and so close before its database goes.
class CompanySecurity : public testing::TestWithParam<Made> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
        s = MakeSecuredDatabase(GetParam());
        clerk = SessionOf(*s.db, s.clerk);
        admin = AdminSession(*s.db);
    }
    SecuredDatabase s;
    std::unique_ptr<PgSession> clerk, admin;
};

TEST_P(CompanySecurity, EveryTableWithACompanyIsCovered)
{
    QStringList expected;
    // PostgreSQL folds unquoted names to lower case, so the catalog has nm_antce for NM_ANTCE.
    for (const CompanyTable& t : kCompanyTables) expected.append(S(t.name).toLower());
    expected.sort();
    const PgOutcome found = admin->Must(S(
        "SELECT table_name FROM information_schema.columns WHERE table_schema = current_schema() "
        "AND column_name = 'cod_empr' ORDER BY table_name"));
    QStringList tables;
    for (const QStringList& row : found.rows) tables.append(row[0]);
    EXPECT_EQ(tables, expected) << "a table with COD_EMPR needs row-level security and a case here";
}

TEST_P(CompanySecurity, ReadsOnlyTheRowsOfItsCompanies)
{
    for (const CompanyTable& t : kCompanyTables) {
        SCOPED_TRACE(t.name);
        // What the clerk should see, counted by the administrator. In GN_UEMPR company 1 also has
        // the peer's row, and the clerk may see just its own, so that table is narrowed by user.
        const QString own = admin->Must(S("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 1 AND %2")
                                            .arg(S(t.name), S(t.name) == S("GN_UEMPR")
                                                                ? S("COD_USUA = ") + admin->Literal(s.clerk.code)
                                                                : S("TRUE")))
                                .Value();
        // Both companies must have rows, or the equalities below would hold with nothing to hide.
        ASSERT_GT(own.toInt(), 0);
        ASSERT_GT(admin->Must(S("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 2").arg(S(t.name))).Value().toInt(), 0);
        // The query names no company: the database does the filtering, and the count has to match
        // company 1's.
        EXPECT_EQ(clerk->Must(S("SELECT COUNT(*) FROM %1").arg(S(t.name))).Value(), own);
        EXPECT_EQ(clerk->Must(S("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = 2").arg(S(t.name))).Value(), S("0"));
    }
    const PgOutcome users = clerk->Must(S("SELECT COD_USUA, TIP_USUA FROM GN_USUAR"));
    EXPECT_EQ(users.rows, (QVector<QStringList>{{s.clerk.code, S("OP")}}));
    EXPECT_EQ(clerk->Must(S("SELECT MAX(NUM_VERS) FROM GN_VERSI")).Value().toInt(), LatestSchemaVersion());
    // The window tells an administrator the date of the last backup from here.
    EXPECT_EQ(clerk->Must(S("SELECT COUNT(*) FROM GN_RESPA")).Value(), S("0"));
}

TEST_P(CompanySecurity, WritesNoRowOfAnotherCompany)
{
    const QStringList before = RowCounts(*admin);
    struct Write {
        const char* what;
        QString sql;
        bool refused; // else it runs and changes no row
        char privilege;  // what it needs: without it, refused
    };
    for (const CompanyTable& t : kCompanyTables) {
        const QString table = S(t.name);
        const QString may = S(t.writes);
        // Marker %1 means the table in one piece and the company in the other, so the insert is
        // joined from two strings filled separately. The update that sets COD_EMPR to itself would
        // alter nothing, but it would count rows if the clerk could reach them.
        const Write writes[] = {
            {"insert into company 2", S("INSERT INTO %1 ").arg(table) + S(t.row).arg(2), true, 'I'},
            {"move an own row to company 2", S("UPDATE %1 SET COD_EMPR = 2 WHERE COD_EMPR = 1").arg(table), true, 'U'},
            {"update rows of company 2", S("UPDATE %1 SET COD_EMPR = COD_EMPR WHERE COD_EMPR = 2").arg(table), false,
             'U'},
            {"delete rows of company 2", S("DELETE FROM %1 WHERE COD_EMPR = 2").arg(table), false, 'D'},
            {"delete every row it may not see", S("DELETE FROM %1 WHERE COD_EMPR <> 1").arg(table), false, 'D'},
        };
        for (const Write& w : writes) {
            SCOPED_TRACE(w.sql.toStdString());
            const PgOutcome out = clerk->Exec(w.sql);
            // Two kinds of barrier. A missing privilege, or a row that would land in company 2,
            // raises 42501; an update or delete of rows the policy hides runs and finds nothing.
            // For NM_ANTCE ("IUD") the first two statements are refused and the last three change
            // 0 rows; for NM_ANSOP ("I") all five are refused.
            if (w.refused || !may.contains(QLatin1Char(w.privilege))) {
                EXPECT_FALSE(out.ok);
                EXPECT_EQ(out.sqlstate, QByteArray("42501")) << out.error.toStdString();
            } else {
                EXPECT_TRUE(out.ok) << out.error.toStdString();
                EXPECT_EQ(out.changed, 0);
            }
        }
    }
    EXPECT_EQ(RowCounts(*admin), before);
}

// Covers what lies beside the company rows: the user's own companies and type, the version and
// backup records, and the commands that alter or switch off row-level security. Afterwards the
// administrator checks that the user's company and type, the number of users, the version and the
// advances are as they were.
TEST_P(CompanySecurity, CannotGrantItselfACompanyRaiseItsTypeOrLeaveTheRules)
{
    const QString me = clerk->Literal(s.clerk.code);
    const QString before = admin->Must(S("SELECT COUNT(*) FROM NM_ANTCE")).Value();
    // With row_security off PostgreSQL raises an error instead of filtering, so the last statement
    // has to fail as well; it does not return all the rows.
    const QString statements[] = {
        S("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES (%1, 2)").arg(me),
        S("UPDATE GN_UEMPR SET COD_EMPR = 2 WHERE COD_USUA = %1").arg(me),
        S("DELETE FROM GN_UEMPR"),
        S("UPDATE GN_USUAR SET TIP_USUA = 'AD' WHERE COD_USUA = %1").arg(me),
        S("INSERT INTO GN_USUAR (COD_USUA, TIP_USUA) VALUES ('INTRUSO', 'AD')"),
        S("DELETE FROM GN_USUAR"),
        S("INSERT INTO GN_VERSI (NUM_VERS) VALUES (99)"),
        S("UPDATE GN_VERSI SET NUM_VERS = NUM_VERS + 100"),
        S("DELETE FROM GN_VERSI"),
        S("INSERT INTO GN_RESPA (IDE_RESP, FEC_RESP, FIN_RESP, NUM_VERS) VALUES ('X', CURRENT_TIMESTAMP, "
          "CURRENT_TIMESTAMP, 7)"),
        S("UPDATE GN_RESPA SET FIN_RESP = CURRENT_TIMESTAMP"),
        S("DELETE FROM GN_RESPA"),
        S("INSERT INTO GN_IDBAS (NUM_IDEN, IDE_BASE) VALUES (1, 'OTRA')"),
        S("TRUNCATE NM_ANTCE"),
        S("ALTER TABLE NM_ANTCE DISABLE ROW LEVEL SECURITY"),
        S("DROP POLICY EMPRESAS_DEL_USUARIO ON NM_ANTCE"),
        S("CREATE POLICY TODO ON NM_ANTCE USING (TRUE)"),
        S("SET row_security = off; SELECT COUNT(*) FROM NM_ANTCE"),
    };
    for (const QString& sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        const PgOutcome out = clerk->Exec(sql);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.sqlstate, QByteArray("42501")) << out.error.toStdString();
    }
    EXPECT_EQ(admin->Must(S("SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = %1").arg(me)).rows,
              (QVector<QStringList>{{S("1")}}));
    EXPECT_EQ(admin->Must(S("SELECT TIP_USUA FROM GN_USUAR WHERE COD_USUA = %1").arg(me)).Value(), S("OP"));
    // The clerk and the peer; 'INTRUSO' would make three.
    EXPECT_EQ(admin->Must(S("SELECT COUNT(*) FROM GN_USUAR")).Value(), S("2"));
    EXPECT_EQ(admin->Must(S("SELECT MAX(NUM_VERS) FROM GN_VERSI")).Value().toInt(), LatestSchemaVersion());
    EXPECT_EQ(admin->Must(S("SELECT COUNT(*) FROM NM_ANTCE")).Value(), before);
}

// The counterpart of the refusals: a clerk's normal work must pass the same rules. It saves a new
// advance 4, edits it and its line, changes, adds and deletes notes, deletes lines and an advance,
// and checks the totals at the end. Each step uses what the earlier ones stored.
TEST_P(CompanySecurity, TheModulesServerStillDoesItsWorkInItsCompany)
{
    auto server = s.db->Connect(s.clerk);
    EXPECT_EQ(CompaniesOfUser(*server), (QList<int>{1}));
    EXPECT_FALSE(UserMayOpenCompany(*server, 2));
    const ResultSet listed = Select(*server, S("SELECT COD_EMPR, RMT_ANTI FROM NM_ANTCE ORDER BY COD_EMPR, RMT_ANTI"));
    EXPECT_EQ(listed.rows, (QVector<QVariantList>{{1, 1}, {1, 2}, {1, 3}}));

    // A save as the advance's post makes it: counter, line and advance in one transaction.
    server->BeginTransaction();
    // The WHERE asks for the value last read, 4, so the counter moves to 5 only if no one else has
    // moved it; one changed row confirms that number 4 is taken for this advance.
    QVariant sql = QVariantList{S("UPDATE GN_CORMT\r\nSET RMT_MAXI = 5\r\nWHERE COD_EMPR = 1\r\n"
                                  "  AND NOM_TABL = 'NM_ANTCE'\r\n  AND RMT_MAXI = 4\r\n")};
    QVariant rows;
    QString error;
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(0)) << error.toStdString();
    EXPECT_EQ(rows, QVariant(1));
    RowDelta line;
    line.table = S("NM_DANTC");
    for (const auto& [name, value] : {std::pair{"COD_EMPR", QVariant(1)}, {"RMT_ANTI", QVariant(4)},
                                      {"COD_CONC", QVariant(120)}, {"SEC_CONC", QVariant(0)},
                                      {"VAL_CONC", QVariant(250000.0)}}) {
        DeltaField f;
        f.name = S(name);
        f.newValue = value;
        line.fields.append(f);
    }
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmDAntc"), line), 1);
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 4)), 1);
    server->CommitTransaction();

    const char* advance = "SELECT * FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = 4";
    RowDelta edit = DeltaFromRow(UpdateKind::Modify, S("NM_ANTCE"), Select(*server, S(advance)), 0, AdvanceKeys());
    Change(edit, S("VAL_ANTI"), 300000.0);
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), edit), 1);

    const char* lines = "SELECT * FROM NM_DANTC WHERE COD_EMPR = 1 AND RMT_ANTI = 4";
    RowDelta lineEdit = DeltaFromRow(UpdateKind::Modify, S("NM_DANTC"), Select(*server, S(lines)), 0, {});
    Change(lineEdit, S("VAL_CONC"), 300000.0);
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmDAntc"), lineEdit), 1);
    // Selected again because the edit above changed the row; a delta made from the earlier result
    // would describe the old amount.
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmDAntc"),
                                  DeltaFromRow(UpdateKind::Delete, S("NM_DANTC"), Select(*server, S(lines)), 0, {})),
              1);

    const char* notes = "SELECT * FROM GN_NOTAS WHERE COD_EMPR = 1";
    RowDelta note = DeltaFromRow(UpdateKind::Modify, S("GN_NOTAS"), Select(*server, S(notes)), 0,
                                 {S("COD_EMPR"), S("NOM_FORM"), S("NOM_CAMP"), S("VAL_CAMP")});
    Change(note, S("TEX_NOTA"), S("NOTA CAMBIADA"));
    EXPECT_EQ(server->ApplyUpdate(S("DtsPGnNotas"), note), 1);
    // The same delta sent again as an insert; VAL_CAMP becomes "4" so that it does not repeat the
    // key of the note it came from.
    note.kind = UpdateKind::Insert;
    Change(note, S("VAL_CAMP"), S("4"));
    EXPECT_EQ(server->ApplyUpdate(S("DtsPGnNotas"), note), 1);
    // The query has no ORDER BY, so row 0 may be either note. Both carry 'NOTA CAMBIADA' by now,
    // and the final check holds whichever is deleted.
    EXPECT_EQ(server->ApplyUpdate(S("DtsPGnNotas"), DeltaFromRow(UpdateKind::Delete, S("GN_NOTAS"),
                                                                 Select(*server, S(notes)), 0, {})),
              1);

    sql = QVariantList{S("DELETE FROM NM_DANTC\r\nWHERE COD_EMPR = 1\r\n  AND RMT_ANTI = 1\r\n")};
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(0)) << error.toStdString();
    EXPECT_EQ(rows, QVariant(1));
    EXPECT_EQ(server->ApplyUpdate(S("DtsPNmAntce"), DeltaFromRow(UpdateKind::Delete, S("NM_ANTCE"),
                                                                 Select(*server, S(advance)), 0, AdvanceKeys())),
              1);

    const PgOutcome stored = admin->Must(S(
        "SELECT (SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'NM_ANTCE'), "
        "(SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR = 1), (SELECT COUNT(*) FROM NM_DANTC WHERE COD_EMPR = 1), "
        "(SELECT COUNT(*) FROM GN_NOTAS WHERE COD_EMPR = 1), (SELECT TEX_NOTA FROM GN_NOTAS WHERE COD_EMPR = 1)"));
    EXPECT_EQ(stored.rows, (QVector<QStringList>{{S("5"), S("3"), S("1"), S("1"), S("NOTA CAMBIADA")}}));
}

TEST_P(CompanySecurity, TheModulesServerReachesNoOtherCompany)
{
    auto server = s.db->Connect(s.clerk);
    const QStringList before = RowCounts(*admin);
    EXPECT_EQ(Scalar(*server, S("SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR = 2")).toLongLong(), 0);

    // An insert into company 2 breaks the policy's check and comes back as a server error. The
    // edit and the delete below differ: the row is hidden from this user, so no row matches, and
    // the server reports a conflict as if someone had removed it.
    EXPECT_EQ(Thrown([&] { server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(2, 60)); }).Code(), ErrorCode::Server);
    // A row of company 2 as its own users read it: for this user it is not there.
    auto peer = s.db->Connect(s.peer);
    // The peer, allowed on both companies, supplies the row, since the clerk cannot read it.
    const ResultSet theirs = Select(*peer, S("SELECT * FROM NM_ANTCE WHERE COD_EMPR = 2 AND RMT_ANTI = 1"));
    RowDelta edit = DeltaFromRow(UpdateKind::Modify, S("NM_ANTCE"), theirs, 0, AdvanceKeys());
    Change(edit, S("VAL_ANTI"), 1.0);
    EXPECT_EQ(Thrown([&] { server->ApplyUpdate(S("DtsPNmAntce"), edit); }).Code(), ErrorCode::Conflict);
    EXPECT_EQ(Thrown([&] {
                  server->ApplyUpdate(S("DtsPNmAntce"), DeltaFromRow(UpdateKind::Delete, S("NM_ANTCE"), theirs, 0,
                                                                     AdvanceKeys()));
              }).Code(),
              ErrorCode::Conflict);

    QVariant rows;
    QString error;
    QVariant sql = QVariantList{S("DELETE FROM NM_DANTC\r\nWHERE COD_EMPR = 2\r\n")};
    // Hidden rows are no error for a plain DELETE: it succeeds with 0 rows. The insert into
    // GN_UEMPR is refused outright, because the role has no right to write there.
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(0)) << error.toStdString();
    EXPECT_EQ(rows, QVariant(0));
    sql = QVariantList{S("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES ('%1', 2)\r\n").arg(s.clerk.code)};
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(RowCounts(*admin), before);
}

// The suffix makes names such as Databases/CompanySecurity.WritesNoRowOfAnotherCompany/Upgraded;
// GoogleTest accepts letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Databases, CompanySecurity, testing::Values(Made::Installed, Made::Upgraded),
                         [](const testing::TestParamInfo<Made>& info) { return std::string(MadeName(info.param)); });

// Goes through the upgrade in order: old grants in place, connection refused, schema applied,
// rights and policies checked, connection accepted.
TEST(CompanySecurityUpgrade, ApplicationUsersWaitForTheAdministratorWhoRevokesTheirWrites)
{
    ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
    TestDatabase db(Backend::Postgres);
    InstallFirstVersion(*db.Admin());
    const TestUser clerk = db.MakeUser(S("OP"), {1});
    GrantAsBefore(*db.Admin(), clerk);
    const std::unique_ptr<PgSession> session = AdminSession(db);
    const PgSession& admin = *session;
    auto may = [&](const char* table, const char* privilege) {
        return admin
                   .Must(S("SELECT has_table_privilege(%1, '%2', '%3')")
                             .arg(admin.Literal(clerk.code), S(table), S(privilege)))
                   .Value()
               == S("t");
    };
    ASSERT_TRUE(may("GN_UEMPR", "INSERT")) << "the users of the first version could write every table";

    // Connecting must neither work nor upgrade by itself: the message points to the
    // administrator's command and the version is still 1 afterwards.
    const Error refused = Thrown([&] { db.Connect(clerk); });
    EXPECT_EQ(refused.Code(), ErrorCode::General);
    EXPECT_TRUE(refused.Message().contains(S("versión 1"))) << refused.Message().toStdString();
    EXPECT_TRUE(refused.Message().contains(S("zentra-admin install-schema"))) << refused.Message().toStdString();
    EXPECT_EQ(db.Admin()->SchemaVersion(), 1);

    EXPECT_EQ(db.Admin()->ApplySchema(), LatestSchemaVersion());
    for (const char* table : kAdminTables) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(may(table, "SELECT"));
        // TRUNCATE was not in the old grants; it is asked for to show that the upgrade has not
        // brought it.
        for (const char* privilege : {"INSERT", "UPDATE", "DELETE", "TRUNCATE"}) {
            SCOPED_TRACE(privilege);
            EXPECT_FALSE(may(table, privilege));
        }
    }
    for (const char* privilege : {"SELECT", "INSERT", "UPDATE", "DELETE"}) {
        SCOPED_TRACE(privilege);
        EXPECT_TRUE(may("NM_ANTCE", privilege));
    }
    // Each table with a company reads and writes through the same rule.
    const PgOutcome policies = admin.Must(S(
        "SELECT C.relname, C.relrowsecurity, P.polcmd, P.polqual IS NOT NULL, P.polwithcheck IS NOT NULL "
        "FROM pg_class C JOIN pg_policy P ON P.polrelid = C.oid "
        "WHERE C.relnamespace = current_schema()::regnamespace ORDER BY 1"));
    QVector<QStringList> expected;
    for (const CompanyTable& t : kCompanyTables) {
        const bool own = S(t.name) == S("GN_UEMPR");
        // Expected columns: table, row-level security on, polcmd ("*" for all commands, "r" for
        // SELECT), a USING expression, a WITH CHECK expression. GN_UEMPR has a read-only policy,
        // hence "r" and no check; each other table here has one policy for everything. A second
        // policy on a table would add a row and fail the comparison.
        expected.append({S(t.name).toLower(), S("t"), own ? S("r") : S("*"), S("t"), own ? S("f") : S("t")});
    }
    // GN_USUAR has no COD_EMPR and so is not in kCompanyTables, but it is filtered too.
    expected.append({S("gn_usuar"), S("t"), S("r"), S("t"), S("f")});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(policies.rows, expected);

    EXPECT_EQ(db.Connect(clerk)->UserType(), S("OP"));
}

// As on a site: the administrator owns the database and may create roles, and is no superuser.
TEST(CompanySecurityUpgrade, TheOwnerAdministersAndIsNotBoundByTheRules)
{
    ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
    const PgCluster cluster = *TestPgCluster();
    TempPgDatabase database(cluster);
    // Roles belong to the whole cluster, not to one database, so the name is random to keep runs
    // from colliding.
    const QString owner = S("ZO") + RandomText(6).toUpper(), password = RandomText(16);
    database.AdoptRole(owner);
    {
        // A superuser session creates the owner and hands it the database, then closes with the
        // block; the administration that follows runs as the owner.
        const PgSession super(cluster, S("postgres"));
        super.Must(
            S("CREATE ROLE %1 LOGIN CREATEROLE PASSWORD %2").arg(super.Identifier(owner), super.Literal(password)));
        super.Must(S("ALTER DATABASE %1 OWNER TO %2").arg(super.Identifier(database.Name()), super.Identifier(owner)));
    }
    ServerConfig config;
    config.engine = S("POSTGRESQL");
    config.database = database.Name();
    config.host = cluster.host;
    config.port = cluster.port;
    config.user = owner;
    config.password = password;
    auto admin = AdminConnection::Open(config);
    // All the users get the owner's password, which is why asClerk below needs to change nothing
    // but the user's name.
    auto addUser = [&](const QString& code, const QList<int>& companies) {
        database.AdoptRole(code);
        NewUser user;
        user.code = code;
        user.type = S("OP");
        user.password = password;
        user.companies = companies;
        admin->AddUser(user);
        return TestUser{code, password, user.type};
    };

    // The first version, with the administrator registered as a user too, as it could be then.
    InstallFirstVersion(*admin);
    admin->RunScript(QString::fromUtf8(embedded::kDemoScript));
    admin->Execute(S("INSERT INTO GN_USUAR (COD_USUA, TIP_USUA) VALUES (:U, 'AD')"), {owner});
    const TestUser clerk = addUser(S("TC") + RandomText(6).toUpper(), {1});
    GrantAsBefore(*admin, clerk);

    EXPECT_EQ(admin->ApplySchema(), LatestSchemaVersion());
    EXPECT_NO_THROW(addUser(S("TD") + RandomText(6).toUpper(), {2}));
    // All 5 advances, 3 of company 1 and 2 of the rest: PostgreSQL does not apply row policies to
    // a table's owner unless they are forced. The clerk gets 3 from the same query at the end.
    EXPECT_EQ(admin->Query(S("SELECT COUNT(*) FROM NM_ANTCE")).rows.value(0).value(0).toLongLong(), 5);
    // Though registered in GN_USUAR at the first version, the administrator cannot be added as an
    // application user.
    const Error self = Thrown([&] { addUser(owner, {1}); });
    EXPECT_EQ(self.Code(), ErrorCode::Validation);
    EXPECT_TRUE(self.Message().contains(S("administrador"))) << self.Message().toStdString();

    ServerConfig asClerk = config;
    asClerk.user = clerk.code;
    EXPECT_EQ(Scalar(*ConnectAppServer(asClerk), S("SELECT COUNT(*) FROM NM_ANTCE")).toLongLong(), 3);
}

TEST(CompanySecurityUpgrade, SqliteRecordsAVersionWhoseScriptsAreForPostgresOnly)
{
    TestDatabase db(Backend::Sqlite);
    InstallFirstVersion(*db.Admin());
    const TestUser user = db.MakeUser(S("OP"), {1});
    // On SQLite connecting is enough to bring the schema up to date, unlike the refusal on
    // PostgreSQL above. Each known version has to be recorded, even one with no script for this
    // engine, or the versions read below would have gaps.
    auto server = db.Connect(user);
    QVariantList versions;
    for (const QVariantList& row : Select(*server, S("SELECT NUM_VERS FROM GN_VERSI ORDER BY 1")).rows)
        versions.append(row[0].toInt());
    EXPECT_EQ(versions, KnownSchemaVersions());
    EXPECT_EQ(versions.last().toInt(), LatestSchemaVersion());
    // Guards the test itself: with a single version there would be no upgrade to see.
    EXPECT_GE(LatestSchemaVersion(), 2);
}

}  // namespace
}  // namespace zentra::test
