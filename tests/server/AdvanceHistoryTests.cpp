// The history of the advances and their documents, as the server keeps them whoever writes: one
// event per transaction, never rewritten nor deleted, by anyone, on either engine; and on
// PostgreSQL what an application role can do when it types its own SQL (as psql would): read its
// companies' history and documents, add a document, and nothing more.
#include "PgSession.h"
#include "ServerTestData.h"
#include "TestDatabase.h"
#include <QCryptographicHash>

namespace zentra::test {
namespace {

// Gives each test the demo data, a user of type OP allowed on company 1, and that user's server
// connection. Tests change data through server and check the outcome through admin, so what they
// see does not depend on what the user may read.
class AdvanceHistoryFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // A fatal failure or a skip in the base set-up ends that function alone, so it has to be
        // checked here before Db() is used.
        if (HasFatalFailure() || IsSkipped()) return;
        admin = Db().Admin();
        admin->RunScript(QString::fromUtf8(embedded::kDemoScript));
        user = Db().MakeUser(S("OP"), {1});
        server = Db().Connect(user);
        server->SetCompany(1);
    }
    int Count(const QString& sql) { return admin->Query(sql).rows.value(0).value(0).toInt(); }
    // Runs one statement on the server as the application does, outside a transaction.
    QVariant Execute(const QString& sql, QString* error = nullptr)
    {
        // EjecutarSQL takes its statements as a list and reports by value instead of throwing: the
        // tests below expect 0 when the statement ran, and 1 with a text in why when the database
        // refused it.
        QVariant statement = QVariantList{sql}, rows;
        QString why;
        const QVariant result = server->EjecutarSQL(statement, rows, why);
        if (error) *error = why;
        return result;
    }
    // A document received for advance 1, which also writes an event.
    void ReceiveADocument()
    {
        // ID_ANTI is looked up in NM_ANTDE, so without a procedure for advance 1 nothing would be
        // inserted; the callers assert the document count for that reason. On SQLite the receiving
        // user is asked of the connection itself; on PostgreSQL 'x' is accepted, and the role
        // tests below show the server writing that column.
        admin->Execute(
            S("INSERT INTO NM_ANSOP (ID_ANTI, NRO_SOPO, COD_EMPR, RMT_ANTI, COD_DEST, COD_REQU, FEC_DOCU, USU_RECI, "
              "FEC_RECI, NOM_ARCH, TIP_ARCH, TAM_ARCH, SHA_ARCH, CON_ARCH) SELECT ID_ANTI, 1, 1, 1, 'VIV_COMPRA', "
              "'PROMESA', :F, :U, :F, 'promesa.pdf', 'PDF', 9, 'x', 'JVBERi0xLjQK' FROM NM_ANTDE "
              "WHERE COD_EMPR = 1 AND RMT_ANTI = 1"),
            {QDateTime(QDate(2026, 12, 1), QTime(0, 0)),
             Db().GetBackend() == Backend::Sqlite ? admin->Query(S("SELECT zentra_usuario()")).rows[0][0]
                                                  : QVariant(S("x"))});
    }
    // The order matters to the callers, which read the document count at index 2. The two MAX
    // columns catch rewrites that keep the row counts: after a rename of all the documents, for
    // instance, the last value would be 'otro.pdf' instead of 'promesa.pdf'.
    QVariantList Everything()
    {
        return admin->Query(S("SELECT (SELECT COUNT(*) FROM NM_ANEVE), (SELECT COUNT(*) FROM NM_ANCAM), "
                              "(SELECT COUNT(*) FROM NM_ANSOP), (SELECT MAX(MOT_EVEN) FROM NM_ANEVE), "
                              "(SELECT MAX(NOM_ARCH) FROM NM_ANSOP)"))
            .rows.value(0);
    }
    std::unique_ptr<AdminConnection> admin;
    TestUser user;
    std::unique_ptr<IAppServer> server;
};

class AdvanceHistory : public OnEngines<AdvanceHistoryFixture> {};

struct Attempt {
    const char* what;
    const char* sql;
};
// GoogleTest finds this by argument lookup when it prints a case; without it the struct would be
// shown as raw bytes.
void PrintTo(const Attempt& c, std::ostream* os) { *os << c.what; }

// Follows advance 4 of company 1 through its whole history and counts its events after each step:
// 1 after the insert, 3 after two separate updates, 4 after a transaction over three tables, and
// still 4 after a rollback. The steps build on each other, so a step added in the middle shifts
// the later counts and the NRO_EVEN values in the queries.
TEST_P(AdvanceHistory, OneEventPerTransactionWithEveryFieldItChanged)
{
    const QString events = S("SELECT COUNT(*) FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = 4");
    // A new advance as the module saves it: its line first, then the advance, in one transaction.
    server->BeginTransaction();
    RowDelta line;
    line.table = S("NM_DANTC");
    for (const auto& [name, value] : {std::pair{"COD_EMPR", QVariant(1)},
                                      {"RMT_ANTI", QVariant(4)},
                                      {"COD_CONC", QVariant(120)},
                                      {"SEC_CONC", QVariant(0)},
                                      {"VAL_CONC", QVariant(250000.0)}}) {
        DeltaField f;
        f.name = S(name);
        f.newValue = value;
        line.fields.append(f);
    }
    // The line goes in while advance 4 does not exist yet; its change must still end up in the
    // event that the advance's own insert belongs to.
    server->ApplyUpdate(S("DtsPNmDAntc"), line);
    server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 4));
    server->CommitTransaction();
    EXPECT_EQ(Count(events), 1);
    EXPECT_EQ(
        Count(S("SELECT COUNT(*) FROM NM_ANCAM C JOIN NM_ANEVE E ON E.ID_ANTI = C.ID_ANTI AND E.NRO_EVEN = C.NRO_EVEN "
                "WHERE E.COD_EMPR = 1 AND E.RMT_ANTI = 4 AND C.NOM_TABL = 'NM_DANTC' AND C.NOM_CAMP = 'VAL_CONC'")),
        1)
        << "the line stored before its advance is in the advance's first event";
    const ResultSet who =
        admin->Query(S("SELECT USU_EVEN, EST_ANTE, EST_NUEV FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = 4"));
    EXPECT_EQ(who.rows.value(0).value(0).toString(), user.code) << "the verified user, not what the row says (ADMIN)";
    EXPECT_FALSE(who.rows.value(0).value(1).isValid());
    EXPECT_EQ(who.rows.value(0).value(2).toString(), S("S"));

    // Two statements outside a transaction are two transactions: two events.
    EXPECT_EQ(Execute(S("UPDATE NM_ANTCE SET OBS_ERVA = 'UNO' WHERE COD_EMPR = 1 AND RMT_ANTI = 4")), QVariant(0));
    EXPECT_EQ(Execute(S("UPDATE NM_ANTCE SET OBS_ERVA = 'DOS', VAL_ANTI = 5 WHERE COD_EMPR = 1 AND RMT_ANTI = 4")),
              QVariant(0));
    EXPECT_EQ(Count(events), 3);
    const ResultSet last =
        admin->Query(S("SELECT C.NOM_CAMP, C.VAL_ANTE, C.VAL_NUEV FROM NM_ANCAM C JOIN NM_ANEVE E "
                       "ON E.ID_ANTI = C.ID_ANTI AND E.NRO_EVEN = C.NRO_EVEN WHERE E.COD_EMPR = 1 AND "
                       "E.RMT_ANTI = 4 AND E.NRO_EVEN = 3 ORDER BY C.NRO_CAMB"));
    // An ASSERT, because the rows are indexed below. The count also shows that columns the update
    // left alone are not recorded, and the order is the history's own, since VAL_ANTI comes first
    // although the SET clause names OBS_ERVA first.
    ASSERT_EQ(last.rows.size(), 2);
    EXPECT_EQ(last.rows[0].value(0).toString(), S("VAL_ANTI"));
    EXPECT_EQ(last.rows[1].value(0).toString(), S("OBS_ERVA"));
    EXPECT_EQ(last.rows[1].value(1).toString(), S("UNO"));
    EXPECT_EQ(last.rows[1].value(2).toString(), S("DOS"));

    // A save that changes several tables of one advance at once is still one event.
    server->BeginTransaction();
    // The results of these three statements are not compared; the count of distinct tables below,
    // 3, is what shows that each one changed something.
    Execute(S("DELETE FROM NM_DANTC WHERE COD_EMPR = 1 AND RMT_ANTI = 4"));
    Execute(S("UPDATE NM_ANTDE SET NOM_BENE = 'CARLOS ANDRES' WHERE COD_EMPR = 1 AND RMT_ANTI = 4"));
    Execute(S("UPDATE NM_ANTCE SET OBS_ERVA = 'TRES' WHERE COD_EMPR = 1 AND RMT_ANTI = 4"));
    server->CommitTransaction();
    EXPECT_EQ(Count(events), 4);
    EXPECT_EQ(Count(S("SELECT COUNT(DISTINCT C.NOM_TABL) FROM NM_ANCAM C JOIN NM_ANEVE E ON E.ID_ANTI = C.ID_ANTI AND "
                      "E.NRO_EVEN = C.NRO_EVEN WHERE E.COD_EMPR = 1 AND E.RMT_ANTI = 4 AND E.NRO_EVEN = 4")),
              3);
    // A transaction rolled back leaves no event.
    server->BeginTransaction();
    Execute(S("UPDATE NM_ANTCE SET OBS_ERVA = 'CUATRO' WHERE COD_EMPR = 1 AND RMT_ANTI = 4"));
    server->RollbackTransaction();
    EXPECT_EQ(Count(events), 4);
}

// Updates and deletes that the history must refuse on both engines. Some name no row, others pick
// a few by NRO_EVEN or NOM_TABL, so the refusal may not depend on the WHERE clause.
const Attempt kRewrites[] = {
    {"every event's reason rewritten", "UPDATE NM_ANEVE SET MOT_EVEN = 'REESCRITO'"},
    {"an event's user rewritten", "UPDATE NM_ANEVE SET USU_EVEN = 'OTRO' WHERE NRO_EVEN = 1"},
    {"the events deleted", "DELETE FROM NM_ANEVE"},
    {"the changes rewritten", "UPDATE NM_ANCAM SET VAL_NUEV = 'REESCRITO'"},
    {"an advance's changes deleted", "DELETE FROM NM_ANCAM WHERE NOM_TABL = 'NM_ANTCE'"},
    {"a document's file renamed", "UPDATE NM_ANSOP SET NOM_ARCH = 'otro.pdf'"},
    {"the documents deleted", "DELETE FROM NM_ANSOP"},
};
// PostgreSQL refuses a plain TRUNCATE of a table that a foreign key refers to; CASCADE on the
// events rules that reason out, so that a refusal comes from the history's own protection.
const Attempt kTruncates[] = {
    {"the events truncated", "TRUNCATE NM_ANEVE CASCADE"},
    {"the changes truncated", "TRUNCATE NM_ANCAM"},
    {"the documents truncated", "TRUNCATE NM_ANSOP"},
};

class HistoryRewrite : public OnEnginesWithCases<AdvanceHistoryFixture, Attempt> {};

TEST_P(HistoryRewrite, NoOneRewritesTheHistoryOrADocumentReceived)
{
    // The document must exist first: SQLite triggers fire once per row, so an UPDATE or DELETE on
    // an empty NM_ANSOP would find nothing to refuse and simply succeed.
    ReceiveADocument();
    const QVariantList before = Everything();
    ASSERT_EQ(before.value(2).toInt(), 1);
    // The owner of the tables, or whoever may write the SQLite file: the database itself refuses.
    EXPECT_THROW(admin->Execute(S(TheCase().sql)), Error);
    EXPECT_EQ(Everything(), before);
    // Nor through the application's server.
    QString error;
    EXPECT_EQ(Execute(S(TheCase().sql), &error), QVariant(1));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Everything(), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, HistoryRewrite, testing::Combine(AllBackends(), testing::ValuesIn(kRewrites)),
                         BackendCaseName<Attempt>);

class HistoryTruncate : public OnEnginesWithCases<AdvanceHistoryFixture, Attempt> {};

TEST_P(HistoryTruncate, NoOneTruncatesTheHistoryOrTheDocuments)
{
    ReceiveADocument();
    const QVariantList before = Everything();
    ASSERT_EQ(before.value(2).toInt(), 1);
    // TRUNCATE does not fire row triggers in PostgreSQL, so the protection against UPDATE and
    // DELETE above says nothing about it; hence this separate test.
    EXPECT_THROW(admin->RunScript(S(TheCase().sql)), Error);
    EXPECT_EQ(Everything(), before);
}

// SQLite has no TRUNCATE.
INSTANTIATE_TEST_SUITE_P(Engines, HistoryTruncate,
                         testing::Combine(testing::Values(Backend::Postgres), testing::ValuesIn(kTruncates)),
                         BackendCaseName<Attempt>);

TEST_P(AdvanceHistory, AProcedureComesAndGoesWithItsAdvanceOnly)
{
    // One procedure per advance is the starting rule; the last check repeats the count to show
    // that the renumbering moved the procedure from 3 to 77 and did not make a second one.
    const int procedures = Count(S("SELECT COUNT(*) FROM NM_ANTDE"));
    ASSERT_EQ(procedures, Count(S("SELECT COUNT(*) FROM NM_ANTCE")));
    // The advance's own number change carries its procedure along.
    admin->Execute(S("UPDATE NM_ANTCE SET RMT_ANTI = 77 WHERE COD_EMPR = 1 AND RMT_ANTI = 3"));
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 77")), 1);
    EXPECT_EQ(Count(S("SELECT COUNT(*) FROM NM_ANTDE")), procedures);
}

INSTANTIATE_TEST_SUITE_P(Engines, AdvanceHistory, AllBackends(), BackendParamName);

const Attempt kProcedureChanges[] = {
    {"the procedure deleted", "DELETE FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 1"},
    {"the procedure moved to another number", "UPDATE NM_ANTDE SET RMT_ANTI = 77 WHERE COD_EMPR = 1 AND RMT_ANTI = 1"},
    {"the procedure moved to another advance",
     "UPDATE NM_ANTDE SET ID_ANTI = ID_ANTI + 1000 WHERE COD_EMPR = 1 AND RMT_ANTI = 1"},
};

class ProcedureChange : public OnEnginesWithCases<AdvanceHistoryFixture, Attempt> {};

TEST_P(ProcedureChange, AProcedureDoesNotChangeApartFromItsAdvance)
{
    const int procedures = Count(S("SELECT COUNT(*) FROM NM_ANTDE"));
    ASSERT_EQ(procedures, Count(S("SELECT COUNT(*) FROM NM_ANTCE")));
    EXPECT_THROW(admin->Execute(S(TheCase().sql)), Error);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProcedureChange,
                         testing::Combine(AllBackends(), testing::ValuesIn(kProcedureChanges)),
                         BackendCaseName<Attempt>);

// ---------------------------------------------------------------- an application role on PostgreSQL

QString Document(int id, int company, int number)
{
    // The markers are filled by number, not by place: %3 stands before %2 because NRO_SOPO
    // precedes COD_EMPR, so Document(4, 2, 1) inserts (4, 1, 2, 1, …). The user 'SUPLANTADO' and
    // the year 2001 are false values, which the server must replace with its own.
    return S("INSERT INTO NM_ANSOP (ID_ANTI, NRO_SOPO, COD_EMPR, RMT_ANTI, COD_DEST, COD_REQU, FEC_DOCU, USU_RECI, "
             "FEC_RECI, "
             "NOM_ARCH, TIP_ARCH, TAM_ARCH, SHA_ARCH, CON_ARCH) VALUES (%1, %3, %2, 1, 'VIV_COMPRA', 'PROMESA', "
             "CURRENT_TIMESTAMP, 'SUPLANTADO', '2001-01-01', 'promesa.pdf', 'PDF', 9, 'x', 'JVBERi0xLjQK')")
        .arg(id)
        .arg(company)
        .arg(number);
}

// Works with two plain SQL sessions on one PostgreSQL database, the owner's and a clerk's, with no
// application server between. The statements of the clerk are judged by what the owner's session
// sees afterwards.
class AdvanceHistoryRoles : public testing::Test {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
        db = std::make_unique<TestDatabase>(Backend::Postgres);
        db->InstallSchema();
        db->Admin()->RunScript(QString::fromUtf8(embedded::kDemoScript));
        clerk = db->MakeUser(S("OP"), {1});
        owner = std::make_unique<PgSession>(*TestPgCluster(), db->PgDatabase());
        session = std::make_unique<PgSession>(*TestPgCluster(), db->PgDatabase(), clerk.code, clerk.password);
        // A save of its own procedure and a document: events and a document in company 1; the
        // owner writes the same in company 2.
        session->Must(S("UPDATE NM_ANTDE SET COD_DEST = 'VIV_COMPRA' WHERE COD_EMPR = 1 AND RMT_ANTI = 1"));
        session->Must(Document(1, 1, 1));
        // Procedures 1 to 3 belong to company 1 in the demo data, so id 4 is that of company 2's
        // advance 1.
        owner->Must(Document(4, 2, 1));
    }
    std::unique_ptr<TestDatabase> db;
    TestUser clerk;
    // Declared after db, so they are destroyed before it and no session is open when the database
    // goes.
    std::unique_ptr<PgSession> owner, session;
    // Unlike a maximum, string_agg brings in each non-null value, so a rewrite of a single row
    // shows too.
    QStringList Everything()
    {
        return owner
            ->Must(S("SELECT (SELECT COUNT(*) FROM NM_ANEVE), (SELECT COUNT(*) FROM NM_ANCAM), "
                     "(SELECT COUNT(*) FROM NM_ANSOP), (SELECT string_agg(MOT_EVEN, ',') FROM NM_ANEVE), "
                     "(SELECT string_agg(NOM_ARCH || USU_RECI, ',') FROM NM_ANSOP)"))
            .rows.value(0);
    }
};

struct RoleAttempt {
    const char* what;
    QString sql;
};
void PrintTo(const RoleAttempt& c, std::ostream* os) { *os << c.what; }

const RoleAttempt kRoleAttempts[] = {
    {"every event's reason rewritten", S("UPDATE NM_ANEVE SET MOT_EVEN = 'REESCRITO'")},
    {"the events deleted", S("DELETE FROM NM_ANEVE")},
    {"an event made up", S("INSERT INTO NM_ANEVE (ID_ANTI, NRO_EVEN, COD_EMPR, RMT_ANTI, NRO_TRAN, USU_EVEN, FEC_EVEN) "
                           "VALUES (1, 90, 1, 1, 0, 'FALSO', CURRENT_TIMESTAMP)")},
    {"the changes rewritten", S("UPDATE NM_ANCAM SET VAL_NUEV = 'REESCRITO'")},
    {"the changes deleted", S("DELETE FROM NM_ANCAM")},
    {"a document's file renamed", S("UPDATE NM_ANSOP SET NOM_ARCH = 'otro.pdf'")},
    {"the documents deleted", S("DELETE FROM NM_ANSOP")},
    {"the events truncated", S("TRUNCATE NM_ANEVE CASCADE")},
    {"the documents truncated", S("TRUNCATE NM_ANSOP")},
    // The server's own functions are the triggers' alone.
    {"the event function called", S("SELECT ZENTRA_EVENTO(1, CAST(1 AS SMALLINT), 1, 'S', 'A')")},
    {"the changes function called",
     S("SELECT ZENTRA_CAMBIOS(1, 1, CAST(1 AS SMALLINT), 'NM_ANTCE', NULL, NULL, '{\"VAL_ANTI\": 1}', '{}')")},
    // A procedure is made and ended with its advance.
    {"a procedure made on its own",
     S("INSERT INTO NM_ANTDE (COD_EMPR, RMT_ANTI, EST_TRAM, FEC_SOLI) VALUES (1, 500, 'S', CURRENT_TIMESTAMP)")},
    {"the procedures deleted", S("DELETE FROM NM_ANTDE WHERE COD_EMPR = 1")},
    // A document for another company's advance, said to be of its own.
    {"another company's document as its own", Document(4, 1, 7)},
};

class AnApplicationRole : public AdvanceHistoryRoles, public testing::WithParamInterface<RoleAttempt> {};

TEST_P(AnApplicationRole, RewritesNoneOfTheHistory)
{
    const QStringList before = Everything();
    const PgOutcome out = session->Exec(GetParam().sql);
    EXPECT_FALSE(out.ok);
    // 42501 is PostgreSQL's code for insufficient privilege, also raised when a row breaks a
    // row-level security check. Asking for it tells a real refusal from a statement that fails for
    // another reason, such as a misspelt column (42703) or an unknown function (42883).
    EXPECT_EQ(out.sqlstate, QByteArray("42501")) << out.error.toStdString();
    EXPECT_EQ(Everything(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnApplicationRole, testing::ValuesIn(kRoleAttempts), CaseParamName<RoleAttempt>);

TEST_F(AdvanceHistoryRoles, AnApplicationRoleReadsItsCompanysHistoryAndNothingOfTheOthers)
{
    // It reads its company's history and documents, and nothing of the other's.
    EXPECT_EQ(session->Must(S("SELECT COUNT(*) FROM NM_ANEVE WHERE COD_EMPR = 2")).Value(), S("0"));
    EXPECT_EQ(session->Must(S("SELECT COUNT(*) FROM NM_ANCAM WHERE COD_EMPR = 2")).Value(), S("0"));
    EXPECT_EQ(session->Must(S("SELECT COUNT(*) FROM NM_ANSOP WHERE COD_EMPR = 2")).Value(), S("0"));
    EXPECT_EQ(session->Must(S("SELECT COUNT(*) FROM NM_ANTDE WHERE COD_EMPR = 2")).Value(), S("0"));
    // Seen by the owner, company 2 does have a document; without this the zeros above could come
    // from empty tables.
    EXPECT_GT(owner->Must(S("SELECT COUNT(*) FROM NM_ANSOP WHERE COD_EMPR = 2")).Value().toInt(), 0);
    EXPECT_GT(session->Must(S("SELECT COUNT(*) FROM NM_ANEVE WHERE COD_EMPR = 1")).Value().toInt(), 0);
    EXPECT_EQ(session->Must(S("SELECT COUNT(*) FROM NM_ANSOP")).Value(), S("1"));
}

TEST_F(AdvanceHistoryRoles, TheServerWritesWhoReceivedAndWhoApprovedWhateverTheRoleSends)
{
    const PgOutcome received =
        owner->Must(S("SELECT USU_RECI, FEC_RECI > '2001-01-01' FROM NM_ANSOP WHERE COD_EMPR = 1"));
    // Document() sent 2001-01-01 as the date, so a later one can only be the server's; "t" is how
    // PostgreSQL writes true as text.
    EXPECT_EQ(received.rows.value(0), (QStringList{clerk.code, S("t")}));
    // Who approved is the session's role, at the server's time; a name typed in is not taken.
    session->Must(
        S("UPDATE NM_ANTDE SET USU_APRO = 'SUPLANTADO', USU_SOLI = 'SUPLANTADO' WHERE COD_EMPR = 1 AND RMT_ANTI = 1"));
    // EST_TRAM has not changed, so USU_APRO stays null, shown as "-"; USU_SOLI keeps the role that
    // ran the demo script, which is also the one behind the owner session.
    EXPECT_EQ(
        owner->Must(S("SELECT COALESCE(USU_APRO, '-'), USU_SOLI FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 1"))
            .rows.value(0),
        (QStringList{S("-"), owner->Must(S("SELECT CAST(CURRENT_USER AS VARCHAR)")).Value()}));
    // The approval itself: moving EST_TRAM to 'A' is what makes the server fill in USU_APRO and
    // FEC_APRO.
    session->Must(S("UPDATE NM_ANTDE SET EST_TRAM = 'A', USU_APRO = 'SUPLANTADO' WHERE COD_EMPR = 1 AND RMT_ANTI = 1"));
    EXPECT_EQ(owner->Must(S("SELECT USU_APRO, FEC_APRO IS NOT NULL FROM NM_ANTDE WHERE COD_EMPR = 1 AND RMT_ANTI = 1"))
                  .rows.value(0),
              (QStringList{clerk.code, S("t")}));
    EXPECT_EQ(owner->Must(S("SELECT USU_EVEN, EST_ANTE, EST_NUEV FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = 1 "
                            "ORDER BY NRO_EVEN DESC LIMIT 1")).rows.value(0),
              (QStringList{clerk.code, S("S"), S("A")}));
}

TEST_F(AdvanceHistoryRoles, ATableOfItsOwnDoesNotStandInForTheHistory)
{
    const QString history = S("SELECT COUNT(*) FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = 1");
    const int before = owner->Must(history).Value().toInt();
    // The clerk makes a temporary table of the same name and puts pg_temp first in its search
    // path. If the server's functions looked the table up by bare name in that path, the event
    // would land in the copy; the update must add one row to the real table and none to this one.
    session->Must(
        S("CREATE TEMP TABLE NM_ANEVE (ID_ANTI INTEGER, NRO_EVEN INTEGER, COD_EMPR SMALLINT, RMT_ANTI INTEGER, "
          "NRO_TRAN BIGINT, EST_ANTE VARCHAR(1), EST_NUEV VARCHAR(1), MOT_EVEN VARCHAR(400), USU_EVEN VARCHAR(63), "
          "FEC_EVEN TIMESTAMP(3))"));
    session->Must(S("SET search_path = pg_temp, public"));
    session->Must(S("UPDATE public.NM_ANTDE SET NOM_BENE = 'CARLOS' WHERE COD_EMPR = 1 AND RMT_ANTI = 1"));
    EXPECT_EQ(owner->Must(history).Value().toInt(), before + 1);
    EXPECT_EQ(session->Must(S("SELECT COUNT(*) FROM pg_temp.NM_ANEVE")).Value(), S("0"));
}

}  // namespace
}  // namespace zentra::test
