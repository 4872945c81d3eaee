// Saves while the synchronous standby is down, against the primary and standby that
// scripts/pg-failover-test starts (and stops the standby of) before it runs this program. The
// primary waits for the standby at every commit; whatever ends that wait, the commit stands on the
// primary, so the clerk is told it is saved but not yet on the standby, and the next save works.
#include "Application.h"
#include "ClienteAnticipos.h"
#include "Error.h"
#include "Globals.h"
#include "MessageService.h"
#include "PgSession.h"
#include "ServerAddress.h"
#include "ServerOptions.h"
#include "TestHelpers.h"
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace zentra;
using zentra::test::PgSession;

namespace {

// The pair as the script hands it over: the clerks' server list, database and login, and the
// primary's superuser for what an administrator does from outside.
struct Pareja {
    QString servidores, base, usuario, clave;
    test::PgCluster principal;
};

std::optional<Pareja> ParejaDelEntorno()
{
    const QString servidores = qEnvironmentVariable("ZENTRA_TEST_STANDBY_SERVER");
    if (servidores.isEmpty()) return std::nullopt;
    Pareja p{servidores,
             qEnvironmentVariable("ZENTRA_TEST_STANDBY_DATABASE"),
             qEnvironmentVariable("ZENTRA_TEST_STANDBY_USER"),
             qEnvironmentVariable("ZENTRA_TEST_STANDBY_PASSWORD"),
             {}};
    const ServerAddress primero = ServerAddress::Parse(servidores);
    p.principal = {primero.host, primero.port, QStringLiteral("postgres"),
                   qEnvironmentVariable("ZENTRA_TEST_STANDBY_ADMIN_PASSWORD")};
    return p;
}

constexpr double kEmpleado = 104;  // seeded by the script for this program alone
const char kAvisoRespaldo[] = "el servidor de respaldo todavía no confirmó la copia";

struct ComoTermina {
    const char* nombre;
    int esperaMs;             // the client's own limit
    const char* antes;        // run on the clerk's session first, or null
    const char* administrador;  // what an administrator runs on the waiting session, or null
};

void PrintTo(const ComoTermina& c, std::ostream* os) { *os << c.nombre; }

class StandbyDown : public testing::TestWithParam<ComoTermina> {
protected:
    void SetUp() override
    {
        const std::optional<Pareja> p = ParejaDelEntorno();
        if (!p) {
            const char* why = "no primary with a stopped standby (scripts/pg-failover-test starts them)";
            if (test::CiMode()) GTEST_FAIL() << why;
            GTEST_SKIP() << why;
        }
        pareja = *p;
        ResetSessionGlobals();
        gStProtocolo = QStringLiteral("POSTGRESQL");
        gStAliasCnx = pareja.base;
        gStParSrv = pareja.servidores;
        gStParUsu = pareja.usuario;
        gStParPas = pareja.clave;
        gStCodiUsua = pareja.usuario;
        Application().SetTag(1);
        admin.emplace(pareja.principal, pareja.base);
    }
    void TearDown() override { SetPgCommitWaitMs(5000); }

    // Ends the wait of the clerk's session for the standby as an administrator would, once the
    // server shows it waiting.
    void TerminarEsperaCon(const QString& funcion)
    {
        for (int i = 0; i < 6000; ++i) {
            const QString pid =
                admin
                    ->Must(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE wait_event = 'SyncRep' "
                                          "AND usename = ")
                           + admin->Literal(pareja.usuario))
                    .Value();
            if (!pid.isEmpty()) {
                admin->Must(QStringLiteral("SELECT ") + funcion + QLatin1Char('(') + pid + QLatin1Char(')'));
                return;
            }
            QThread::msleep(10);
        }
        ADD_FAILURE() << "the clerk's commit never waited for the standby";
    }

    int Guardados(int numero, const char* tabla)
    {
        return admin->Must(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabla)
                           + QStringLiteral(" WHERE COD_EMPR = 1 AND RMT_ANTI = ") + QString::number(numero))
            .Value()
            .toInt();
    }

    Pareja pareja;
    std::optional<PgSession> admin;
};

TEST_P(StandbyDown, ASaveIsReportedSavedButNotYetOnTheStandbyAndTheNextOneWorks)
{
    const ComoTermina& c = GetParam();
    RecordingMessageService mensajes;
    SetPgCommitWaitMs(c.esperaMs);
    zt::ClienteAnticipos cliente;
    if (c.antes) {
        QVariant sql = QVariantList{QString::fromUtf8(c.antes)}, filas;
        QString error;
        ASSERT_EQ(cliente.conexion.AppServer()->EjecutarSQL(sql, filas, error), QVariant(0)) << error.toStdString();
    }
    std::thread administrador;
    if (c.administrador) administrador = std::thread([&] { TerminarEsperaCon(QString::fromUtf8(c.administrador)); });
    int numero = 0;
    const QString rechazo = test::Refusal([&] { numero = cliente.Grabar(kEmpleado, 1000); });
    if (administrador.joinable()) administrador.join();

    EXPECT_EQ(rechazo, QString()) << "a commit that stands was reported as not saved";
    EXPECT_FALSE(IsEditing(cliente.dtm.QryNmAntce->State()));
    ASSERT_EQ(mensajes.messages.size(), 1) << mensajes.messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(mensajes.kinds.value(0), MessageKind::Warning);
    EXPECT_TRUE(mensajes.messages.value(0).contains(QString::fromUtf8(kAvisoRespaldo)))
        << mensajes.messages.value(0).toStdString();
    EXPECT_EQ(Guardados(numero, "NM_ANTCE"), 1);
    EXPECT_EQ(Guardados(numero, "NM_DANTC"), 2) << "the advance without its concept lines";

    // The clerk goes on: the next save (on a new session when the old one was ended) is saved too.
    SetPgCommitWaitMs(200);
    int siguiente = 0;
    EXPECT_EQ(test::Refusal([&] { siguiente = cliente.Grabar(kEmpleado, 1000); }), QString());
    EXPECT_GT(siguiente, numero);
    EXPECT_EQ(Guardados(siguiente, "NM_ANTCE"), 1);
    EXPECT_EQ(Guardados(siguiente, "NM_DANTC"), 2);
    EXPECT_EQ(mensajes.messages.size(), 2);
}

const ComoTermina kComoTermina[] = {
    {"TheClientsOwnWaitLimit", 200, nullptr, nullptr},
    // statement_timeout is off while a transaction commits: the client's limit still ends the wait.
    {"TheClientsLimitWithAStatementTimeoutOnTheSession", 500, "SET statement_timeout = 250", nullptr},
    {"ACancelFromAnAdministrator", 600000, nullptr, "pg_cancel_backend"},
    {"TheSessionEndedByAnAdministrator", 600000, nullptr, "pg_terminate_backend"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StandbyDown, testing::ValuesIn(kComoTermina),
                         [](const testing::TestParamInfo<ComoTermina>& i) { return std::string(i.param.nombre); });

}  // namespace
