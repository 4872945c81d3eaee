// The client dataset when the engine fails under it: a SQLite file taken away while the list is
// open, a session the server ends in the middle of a post, a criterion beyond the engine's limits,
// a text the engines cannot hold. The user is told in Spanish, nothing is reported saved that is
// not, and what was typed stays to be saved again.
#include "DataSetFixture.h"
#include "Error.h"
#include "QbeConditionBuilder.h"
#include "ServerMessages.h"
#include "SqlAnalyzer.h"
#include "TestHelpers.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zentra;
using zentra::test::Backend;
using zentra::test::S;
using zentra::test::Thrown;

namespace zt {
namespace {

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Executed(SDCOMConnection& connection, const QString& text)
{
    QVariant sql = QVariantList{text}, rows;
    QString error;
    EXPECT_EQ(connection.AppServer()->EjecutarSQL(sql, rows, error), QVariant(1)) << "the statement ran";
    return error;
}

struct MovedCase {
    const char* what;
    bool replaced;
};
void PrintTo(const MovedCase& c, std::ostream* os) { *os << c.what; }

const MovedCase kMoves[] = {{"removed", false}, {"replaced by another database", true}};

class DataSetFileMoved : public testing::TestWithParam<MovedCase> {};

// A SQLite file removed, or replaced by another database under its name, while its advances are
// open: editing, deleting, adding and EjecutarSQL are refused with the file's name, the dataset
// keeps what the user typed, and not a byte reaches either file.
TEST_P(DataSetFileMoved, EveryChangeIsRefusedTheTypedValuesStayAndNoFileIsWritten)
{
    const MovedCase& c = GetParam();
    DataSetFixture fx(Backend::Sqlite);
    fx.Exec(S("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, VAL_ANTI) VALUES (1, 1, 10)"));
    auto ds = fx.Advances(&fx.connection);
    ds->Open();
    const QString file = fx.db->SqliteFile();
    const QString folder = QFileInfo(file).absolutePath();
    const QString other = folder + S("/otra.db");
    if (c.replaced) {
        ServerConfig config = fx.db->AdminConfig();
        config.database = other;
        AdminConnection::Open(config, AdminConnection::SqliteFile::CreateNew)->ApplySchema();
    }
    // The opened file and its -wal, watched through links that outlive their names.
    QStringList watched;
    for (const char* suffix : {"", "-wal"}) {
        const QString link = folder + S("/vigilado") + S(suffix);
        ASSERT_EQ(::link(QFile::encodeName(file + S(suffix)).constData(), QFile::encodeName(link).constData()), 0);
        watched << link;
    }
    if (c.replaced) {
        ASSERT_TRUE(QFile::rename(file, folder + S("/anterior.db")));
        ASSERT_TRUE(QFile::rename(other, file));
        watched << file;
    } else {
        for (const char* suffix : {"", "-wal", "-shm"}) ASSERT_TRUE(QFile::remove(file + S(suffix)));
    }
    QList<QByteArray> before;
    for (const QString& path : watched) before << Bytes(path);
    const std::string refusal = msg::FileMoved(file).toStdString();

    SField* value = ds->FieldByName(S("VAL_ANTI"));
    ds->Edit();
    value->SetAsFloat(77);
    EXPECT_EQ(Thrown([&] { ds->Post(); }).Message().toStdString(), refusal);
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(value->AsFloat(), 77) << "what the user typed was dropped";
    ds->Cancel();

    EXPECT_EQ(Thrown([&] { ds->Delete(); }).Message().toStdString(), refusal);
    EXPECT_EQ(ds->RecordCount(), 1);

    ds->Append();
    ds->FieldByName(S("COD_EMPR"))->SetAsInteger(1);
    ds->FieldByName(S("RMT_ANTI"))->SetAsInteger(2);
    value->SetAsFloat(20);
    EXPECT_EQ(Thrown([&] { ds->Post(); }).Message().toStdString(), refusal);
    EXPECT_EQ(ds->State(), DataSetState::Insert);
    EXPECT_EQ(value->AsFloat(), 20);
    ds->Cancel();

    EXPECT_EQ(Executed(fx.connection, S("DELETE FROM NM_ANTCE\r\nWHERE COD_EMPR = 1\r\n")).toStdString(), refusal);

    QList<QByteArray> after;
    for (const QString& path : watched) after << Bytes(path);
    EXPECT_TRUE(after == before) << "a file was written";
}

INSTANTIATE_TEST_SUITE_P(Cases, DataSetFileMoved, testing::ValuesIn(kMoves), zentra::test::CaseParamName<MovedCase>);

class DataSetEngineFaults : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(GetParam());
        fx = std::make_unique<DataSetFixture>(GetParam());
    }
    std::unique_ptr<DataSetFixture> fx;
};

// A criterion of a megabyte typed into the query by example: SQLite refuses a LIKE pattern that
// long, PostgreSQL runs it. Either way the user reads Spanish, never the engine.
TEST_P(DataSetEngineFaults, AHugeQueryByExampleCriterionIsToldInSpanishWhereTheEngineRefusesIt)
{
    fx->Exec(S("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, OBS_ERVA) VALUES (1, 1, 'ANTICIPO')"));
    auto ds = fx->Advances(&fx->connection);
    const QString base = ds->CommandText();
    QbeConditionBuilder builder(base, QbeConditionBuilder::FieldsOf(*ds));
    QVariantMap params;
    const QString condition = builder.Build({{S("OBS_ERVA"), QString(1 << 20, QLatin1Char('A'))}}, &params);
    ds->SetCommandText(SqlAnalyzer(base).WithCondition(condition));
    for (auto it = params.cbegin(); it != params.cend(); ++it) ds->ParamByName(it.key()).SetValue(it.value());
    if (GetParam() == Backend::Sqlite) {
        const Error e = Thrown([&] { ds->Open(); });
        EXPECT_EQ(e.Message().toStdString(), msg::TooComplex().toStdString());
        EXPECT_TRUE(e.Details().contains(S("pattern too complex"))) << e.Details().toStdString();
        EXPECT_FALSE(ds->Active());
    } else {
        ds->Open();
        EXPECT_TRUE(ds->IsEmpty());
    }
}

TEST_P(DataSetEngineFaults, AHalfOfASurrogatePairIsRefusedByTheFieldWithItsLabel)
{
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    ds->Append();
    SField* note = ds->FieldByName(S("OBS_ERVA"));
    note->SetDisplayLabel(S("Observaciones"));
    const QStringList halves = {S("PEÑA ") + QChar(char16_t(0xD83D)), QString(QChar(char16_t(0xDE00))) + S("X")};
    for (const QString& typed : halves) {
        const Error e = Thrown([&] { note->SetValue(typed); });
        EXPECT_EQ(e.Code(), ErrorCode::Validation);
        EXPECT_EQ(e.Message().toStdString(),
                  "El texto de 'Observaciones' contiene un carácter Unicode incompleto (la mitad de un par sustituto "
                  "UTF-16), que no se puede guardar; vuelva a escribirlo.");
        EXPECT_TRUE(note->IsNull());
    }
    note->SetValue(S("PEÑA 😀"));
    EXPECT_EQ(note->AsString().trimmed().toStdString(), "PEÑA 😀");
    ds->Cancel();
}

// The server ends the session while a post is half done (its before-event has run a statement):
// the post fails, nothing is stored, the record keeps its values, and posting again saves it once.
// (PostgreSQL only: a SQLite file has no session to end.)
TEST(DataSetSessionEnded, APostWhoseSessionEndsMidwayKeepsTheRecordAndSavesOnTheNextTry)
{
    ZENTRA_REQUIRE_BACKEND(Backend::Postgres);
    const auto fx = std::make_unique<DataSetFixture>(Backend::Postgres);
    auto ds = fx->Advances(&fx->connection);
    ds->Open();
    int attempts = 0;
    ds->BeforePost = [&](SClientDataSet* d) {
        ++attempts;
        QVariant sql = QVariantList{S("DELETE FROM NM_DANTC\r\nWHERE COD_EMPR = 1\r\n  AND RMT_ANTI = 5\r\n")}, rows;
        QString error;
        ASSERT_EQ(d->RemoteServer()->AppServer()->EjecutarSQL(sql, rows, error), QVariant(0)) << error.toStdString();
        if (attempts > 1) return;
        const QVariant pid = d->RemoteServer()
                                 ->AppServer()
                                 ->Open(S("DtsPTemporal"), ParsedSql(S("SELECT pg_backend_pid()")), {})
                                 .rows.value(0)
                                 .value(0);
        fx->db->Admin()->Query(S("SELECT pg_terminate_backend(:P, 5000)"), {pid});
    };
    ds->Append();
    ds->FieldByName(S("COD_EMPR"))->SetAsInteger(1);
    ds->FieldByName(S("RMT_ANTI"))->SetAsInteger(5);
    ds->FieldByName(S("VAL_ANTI"))->SetAsFloat(150000);
    const Error e = Thrown([&] { ds->Post(); });
    EXPECT_EQ(e.Code(), ErrorCode::ConnectionLost);
    EXPECT_TRUE(e.Message().startsWith(S("Se perdió la conexión"))) << e.Message().toStdString();
    EXPECT_EQ(ds->State(), DataSetState::Insert);
    EXPECT_EQ(ds->FieldByName(S("VAL_ANTI"))->AsFloat(), 150000);
    EXPECT_EQ(fx->Count(S("NM_ANTCE")), 0);

    ds->Post();
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(fx->Count(S("NM_ANTCE"), S("RMT_ANTI = 5 AND VAL_ANTI = 150000")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, DataSetEngineFaults, zentra::test::AllBackends(), zentra::test::BackendParamName);

}  // namespace
}  // namespace zt
