// No engine text reaches the clerk: each failure an engine reports becomes a Spanish message that
// says what happened and what to do, the same whether the request throws or answers through
// EjecutarSQL's result; the engine's own words are only in the details, and nothing is stored.
#include "ServerTestData.h"
#include "SqlDriver.h"
#include "TestDatabase.h"
#include <QDir>
#include <functional>

namespace zentra::test {
namespace {

QString Repeated(const char* piece, int times, const char* separator)
{
    QStringList pieces;
    for (int i = 0; i < times; ++i) pieces << S(piece);
    return pieces.join(S(separator));
}

class EngineText : public BackendTest {
protected:
    // How the messages name the database: the file, or the server and the database.
    QString Where()
    {
        if (GetParam() == Backend::Sqlite) return QDir::toNativeSeparators(Db().SqliteFile());
        const PgCluster cluster = *TestPgCluster();
        return cluster.host + QLatin1Char(':') + QString::number(cluster.port) + QLatin1Char('/') + Db().PgDatabase();
    }
    qlonglong Count(IAppServer& server, const char* table)
    {
        return Scalar(server, S("SELECT COUNT(*) FROM ") + S(table)).toLongLong();
    }
};

TEST_P(EngineText, EachFailureIsToldInSpanishWithTheEnginesWordsInTheDetails)
{
    const TestUser user = Db().MakeUser();
    const bool sqlite = GetParam() == Backend::Sqlite;
    struct Failure {
        const char* what;
        QString sqliteStatement;    // empty: it cannot happen on SQLite
        QString postgresStatement;  // empty: it cannot happen on PostgreSQL
        std::function<void(IAppServer&)> prepare;
        QString expected;
    };
    const QString fullDisk =
        S("INSERT INTO GN_NOTAS (COD_EMPR, NOM_FORM, NOM_CAMP, VAL_CAMP, TEX_NOTA)\r\n"
          "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 300)\r\n"
          "SELECT 1, 'TfrmNmAntCe', 'RMT_ANTI', CAST(I AS VARCHAR(60)), printf('%4000s', 'NOTA') FROM N\r\n");
    const Failure failures[] = {
        {"a full disk", fullDisk,
         S("DO $$ BEGIN RAISE EXCEPTION 'could not extend file: No space left on device' USING ERRCODE = 'disk_full'; "
           "END $$"),
         [&](IAppServer& server) {
             // SQLite's own full-database answer: no page beyond those the file has.
             if (sqlite)
                 Select(server, S("PRAGMA max_page_count = ") + Scalar(server, S("PRAGMA page_count")).toString());
         },
         msg::DiskFull(Where())},
        {"a number beyond its column", QString(), S("UPDATE NM_ANTCE SET COD_EMPR = 70000\r\n"), nullptr,
         msg::OutOfRange()},
        {"a statement too deep for the engine", S("SELECT ") + Repeated("1", 6000, " + "),
         S("SELECT ") + Repeated("1", 6000, " + "), nullptr, msg::TooComplex()},
        {"a search pattern too long or unreadable",
         S("SELECT COUNT(*) FROM NM_ANTCE WHERE UPPER(OBS_ERVA) LIKE '") + QString(60000, QLatin1Char('A')) + S("%'"),
         S("SELECT COUNT(*) FROM NM_ANTCE WHERE OBS_ERVA ~ '(['"), nullptr, msg::TooComplex()},
        {"a database that only reads", S("DELETE FROM NM_ANTCE\r\n"), S("DELETE FROM NM_ANTCE\r\n"),
         [&](IAppServer& server) {
             Select(server, sqlite ? S("PRAGMA query_only = ON") : S("SET default_transaction_read_only = on"));
         },
         msg::ReadOnly(Where())},
        {"any other", S("SELECT * FROM NO_EXISTE"), S("SELECT * FROM NO_EXISTE"), nullptr, msg::ServerRefused()},
    };
    for (const Failure& f : failures) {
        const QString& statement = sqlite ? f.sqliteStatement : f.postgresStatement;
        if (statement.isEmpty()) continue;
        SCOPED_TRACE(f.what);
        auto server = Db().Connect(user);
        server->ApplyUpdate(S("DtsPNmAntce"), NewAdvance(1, 1));
        if (f.prepare) f.prepare(*server);

        const Error thrown = Thrown([&] { Select(*server, statement); });
        EXPECT_EQ(thrown.Message().toStdString(), f.expected.toStdString());
        EXPECT_FALSE(thrown.Details().isEmpty()) << "the engine's words are kept for the details";
        EXPECT_FALSE(thrown.Message().contains(thrown.Details()));

        QVariant sql = QVariantList{statement}, rows;
        QString error;
        EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
        EXPECT_EQ(error.toStdString(), f.expected.toStdString());
        EXPECT_EQ(server->LastErrorDetails().toStdString(), thrown.Details().toStdString());

        auto other = Db().Connect(user);
        EXPECT_EQ(Count(*other, "NM_ANTCE"), 1);
        EXPECT_EQ(Count(*other, "GN_NOTAS"), 0);
        EXPECT_EQ(Scalar(*other, S("SELECT COD_EMPR FROM NM_ANTCE")).toInt(), 1);
        Select(*other, S("DELETE FROM NM_ANTCE"));
    }
}

TEST_P(EngineText, TheServersOwnRefusalsHaveNoDetails)
{
    auto server = Db().Connect(Db().MakeUser());
    QVariant sql = QVariantList{S("SELECT * FROM NO_EXISTE")}, rows;
    QString error;
    ASSERT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
    ASSERT_FALSE(server->LastErrorDetails().isEmpty());
    // A placeholder is refused before the engine sees the statement: no engine words to keep.
    sql = QVariantList{S("DELETE FROM NM_ANTCE WHERE COD_EMPR = :E")};
    EXPECT_EQ(server->EjecutarSQL(sql, rows, error), QVariant(1));
    EXPECT_TRUE(error.contains(S(":E")));
    EXPECT_TRUE(server->LastErrorDetails().isEmpty()) << server->LastErrorDetails().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineText, AllBackends(), BackendParamName);

}  // namespace
}  // namespace zentra::test
