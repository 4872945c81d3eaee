// Schema versions are numbered as they are written, and reach databases in any order: a database
// that holds a later version and lacks an earlier one gets the earlier one too, with what it does
// to the rows already there (the advances saved before become requests not started).
#include "AdminDriver.h"
#include "EmbeddedSql.h"
#include "PgSession.h"
#include "Schema.h"
#include "ServerTestData.h"
#include "TestDatabase.h"

namespace zentra::test {
namespace {

class SchemaSteps : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ZENTRA_REQUIRE_BACKEND(GetParam());
        db = std::make_unique<TestDatabase>(GetParam());
    }
    // Every version but those `missing`, as a database made before they were written holds them.
    void InstallAllBut(const QList<int>& missing)
    {
        auto admin = db->Admin();
        const embedded::ScriptEngine other = admin->Engine() == S("SQLITE") ? embedded::ScriptEngine::PostgresOnly
                                                                            : embedded::ScriptEngine::SqliteOnly;
        admin->RunScript(S("CREATE TABLE GN_VERSI (NUM_VERS INTEGER NOT NULL PRIMARY KEY)"));
        int recorded = 0;
        for (int i = 0; i < embedded::kSchemaFileCount; ++i) {
            const embedded::SqlFile& file = embedded::kSchemaFiles[i];
            if (missing.contains(file.version)) continue;
            if (file.engine != other) admin->RunScript(QString::fromUtf8(file.text));
            if (file.version != recorded)
                admin->Execute(S("INSERT INTO GN_VERSI (NUM_VERS) VALUES (:V)"), {file.version});
            recorded = file.version;
        }
        admin->RunScript(QString::fromUtf8(embedded::kDemoScript));
    }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(SchemaSteps, AnEarlierVersionMissingFromADatabaseIsAppliedToo)
{
    // The documents' numbers (6) are kept in the procedure's rows, so a database without the
    // procedure has not them either.
    constexpr int kTramite = 5, kDocumentos = 6;
    ASSERT_TRUE(KnownSchemaVersions().contains(kTramite));
    ASSERT_LT(kDocumentos, LatestSchemaVersion());
    InstallAllBut({kTramite, kDocumentos});
    auto admin = db->Admin();
    ASSERT_EQ(admin->SchemaVersion(), LatestSchemaVersion());
    EXPECT_EQ(MissingSchemaVersions(AdminDriver::Of(*admin)), (QList<int>{kTramite, kDocumentos}));

    if (GetParam() == Backend::Postgres) {
        // An application role waits for the administrator, who brings the missing version.
        const TestUser clerk = db->MakeUser(S("OP"), {1});
        const Error refused = Thrown([&] { db->Connect(clerk); });
        EXPECT_TRUE(refused.Message().contains(S("le falta la versión 5"))) << refused.Message().toStdString();
        EXPECT_TRUE(refused.Message().contains(S("zentra-admin install-schema"))) << refused.Message().toStdString();
        EXPECT_EQ(admin->ApplySchema(), LatestSchemaVersion());
    } else {
        // A SQLite file is brought up to date by whoever opens it.
        db->Connect(db->MakeUser(S("OP"), {1}));
    }
    EXPECT_TRUE(MissingSchemaVersions(AdminDriver::Of(*admin)).isEmpty());
    QVariantList recorded;
    for (const QVariantList& row : admin->Query(S("SELECT NUM_VERS FROM GN_VERSI ORDER BY NUM_VERS")).rows)
        recorded << row[0].toInt();
    EXPECT_EQ(recorded, KnownSchemaVersions());
    // The advances saved before: each a request not started, with the event that says so.
    EXPECT_EQ(admin->Query(S("SELECT COUNT(*) FROM NM_ANTDE WHERE EST_TRAM = 'S'")).rows[0][0].toInt(),
              admin->Query(S("SELECT COUNT(*) FROM NM_ANTCE")).rows[0][0].toInt());
    EXPECT_EQ(admin->Query(S("SELECT COUNT(*) FROM NM_ANEVE WHERE NRO_TRAN = 0 AND EST_NUEV = 'S'")).rows[0][0].toInt(),
              5);
    EXPECT_EQ(admin->Query(S("SELECT USU_EVEN FROM NM_ANEVE E JOIN NM_ANTDE D ON D.ID_ANTI = E.ID_ANTI "
                             "WHERE D.COD_EMPR = 1 AND D.RMT_ANTI = 1")).rows.value(0).value(0).toString(),
              S("ADMIN")) << "the event names who entered the advance";
    // And from now on the history is kept.
    admin->Execute(S("UPDATE NM_ANTCE SET OBS_ERVA = 'DESPUES' WHERE COD_EMPR = 1 AND RMT_ANTI = 1"));
    EXPECT_EQ(admin->Query(S("SELECT COUNT(*) FROM NM_ANEVE WHERE COD_EMPR = 1 AND RMT_ANTI = 1")).rows[0][0].toInt(),
              2);
}

TEST_P(SchemaSteps, TheDocumentsNumbersReachADatabaseThatHoldsALaterVersion)
{
    constexpr int kDocumentos = 6;
    InstallAllBut({kDocumentos});
    auto admin = db->Admin();
    EXPECT_EQ(MissingSchemaVersions(AdminDriver::Of(*admin)), QList<int>{kDocumentos});
    EXPECT_EQ(admin->ApplySchema(), LatestSchemaVersion());
    EXPECT_TRUE(MissingSchemaVersions(AdminDriver::Of(*admin)).isEmpty());
    // Every company there starts both counters at none handed out, and no advance has a number.
    EXPECT_EQ(admin->Query(S("SELECT COUNT(*) FROM NM_CORCA WHERE NRO_CART = 0 AND NRO_COMP = 0")).rows[0][0].toInt(),
              admin->Query(S("SELECT COUNT(*) FROM GN_EMPRE")).rows[0][0].toInt());
    EXPECT_EQ(admin->Query(S("SELECT COUNT(*) FROM NM_ANTDE WHERE NRO_CART IS NOT NULL OR NRO_COMP IS NOT NULL"))
                  .rows[0][0]
                  .toInt(),
              0);
    // A number printed stays the advance's.
    admin->Execute(S("UPDATE NM_ANTDE SET NRO_CART = 1 WHERE COD_EMPR = 1 AND RMT_ANTI = 1"));
    EXPECT_THROW(admin->Execute(S("UPDATE NM_ANTDE SET NRO_CART = 2 WHERE COD_EMPR = 1 AND RMT_ANTI = 1")), Error);
    EXPECT_THROW(admin->Execute(S("UPDATE NM_ANTDE SET NRO_CART = 1 WHERE COD_EMPR = 1 AND RMT_ANTI = 2")), Error)
        << "two advances of a company never share a letter's number";
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaSteps, AllBackends(), BackendParamName);

}  // namespace
}  // namespace zentra::test
