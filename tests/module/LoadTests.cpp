// A new advance saved end to end on the demo database, with the module's objects created exactly as
// the host's load creates them: the employee chain, the number from the company's counter and the
// settlement's lines, all in one save.
#include "Application.h"
#include "DNmAntce.h"
#include "Globals.h"
#include "MessageService.h"
#include "ModuleLoader.h"
#include "TestDatabase.h"
#include "UNmAntCe.h"
#include <QDate>
#include <gtest/gtest.h>

using namespace zentra;

namespace {

class DemoLoad : public testing::TestWithParam<test::Backend> {};

QVariant Uno(IAppServer& s, const QString& sql)
{
    const ResultSet r = s.Open(QStringLiteral("DtsPTemporal"), ParsedSql(sql), {});
    return r.rows.isEmpty() ? QVariant() : r.rows.first().value(0);
}

TEST_P(DemoLoad, ANewAdvanceIsSavedWithItsNumberAndLines)
{
    ZENTRA_REQUIRE_BACKEND(GetParam());
    test::TestDatabase db(GetParam());
    const test::TestUser admin = db.InstallDemo();
    const ServerConfig cfg = db.ConfigFor(admin);
    // A connection apart from the module's, so the figures read before and after the save come
    // from the database and not from the module's own datasets.
    auto otro = db.Connect(admin);

    RecordingMessageService mensajes;
    gStCodiUsua = admin.code;
    gStPassUsua = admin.password;
    gStCodiEmpr = QStringLiteral("1");
    gStTipoUsuario = admin.type;
    Application().SetTag(1);
    // Host and port joined by a colon, so "db1" and 5432 give "db1:5432"; with no host the text
    // stays empty.
    const QString servidor = cfg.host.isEmpty() ? QString() : cfg.host + QLatin1Char(':') + QString::number(cfg.port);
    ASSERT_NE(CargarModulo({cfg.engine, cfg.database, servidor, cfg.user, cfg.password, QStringLiteral("1"), QString(),
                            QStringLiteral("1.0;22/12/2026")}),
              0u)
        << mensajes.messages.join(QLatin1Char('\n')).toStdString();
    // Read only after the load has returned a nonzero id, since the assertion above ends the test
    // otherwise.
    TdtmNmAntce* d = dtmNmAntce;
    ASSERT_TRUE(d->QryNmAntce->Active());

    const int ano = QDate::currentDate().year();
    const double empleado = 52345678;
    const QString filtro =
        QStringLiteral(
            " FROM NM_ANTCE WHERE COD_EMPR = 1 AND COD_EMPL = 52345678 AND NRO_CONT = '2020-007' AND ANO_LIQU = %1")
            .arg(ano);
    // Read before the insert, because afterwards the sum would include the new advance. SUM over
    // no rows is NULL, which COALESCE turns into 0.
    const double guardados = Uno(*otro, QStringLiteral("SELECT COALESCE(SUM(VAL_ANTI), 0)") + filtro).toDouble();
    // The figure comes from the year before the advance's: for an advance of 2026, the row of
    // 2025.
    const double consolidado =
        Uno(*otro,
            QStringLiteral("SELECT COALESCE(MAX(CES_CONS), 0) FROM NM_CESEN WHERE COD_EMPR = 1 AND "
                           "COD_EMPL = 52345678 AND NRO_CONT = '2020-007' AND ANO_LIQU = %1")
                .arg(ano - 1))
            .toDouble();
    // The counter holds the number the next advance will take. If it reads 8 here, the saved
    // advance must carry 8 and the counter must then read 9.
    const int contador =
        Uno(*otro, QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'NM_ANTCE'"))
            .toInt();

    d->QryNmAntce->Insert();
    // The employee is the only field set by hand before the checks below, so the contract, year,
    // amounts and name they expect must have been filled in by the module.
    d->QryNmAntceCOD_EMPL->SetAsFloat(empleado);
    EXPECT_EQ(d->QryNmAntceNRO_CONT->AsString(), QStringLiteral("2020-007"));
    EXPECT_EQ(d->QryNmAntceANO_LIQU->AsInteger(), ano);
    EXPECT_EQ(d->QryNmAntceCES_CONS->AsFloat(), consolidado);
    EXPECT_EQ(d->QryNmAntceTOT_ANTI->AsFloat(), guardados);
    EXPECT_EQ(d->QryNmAntcedtfNmbEmple->AsString(), QStringLiteral("MARIA FERNANDA LOPEZ DIAZ"));
    d->QryNmAntceVAL_ANTI->SetAsFloat(100000);
    d->QryNmAntce->Post();

    EXPECT_EQ(d->QryNmAntceRMT_ANTI->AsInteger(), contador);
    EXPECT_EQ(Uno(*otro, QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'NM_ANTCE'"))
                  .toInt(),
              contador + 1);
    EXPECT_EQ(
        Uno(*otro, QStringLiteral("SELECT COUNT(*) FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI = %1").arg(contador))
            .toInt(),
        1);
    // Concept 120 is worth the advance (factor 1); 121 is worth 0 and leaves no line.
    const ResultSet lineas = otro->Open(
        QStringLiteral("DtsPTemporal"),
        ParsedSql(QStringLiteral("SELECT COD_CONC, VAL_CONC FROM NM_DANTC WHERE COD_EMPR = 1 AND RMT_ANTI = %1")
                      .arg(contador)),
        {});
    // An assertion and not an expectation, since the lines below index the first row. With factor
    // 1, the advance of 100000 gives a line of 100000.
    ASSERT_EQ(lineas.rows.size(), 1);
    EXPECT_EQ(lineas.rows[0].value(0).toInt(), 120);
    EXPECT_EQ(lineas.rows[0].value(1).toDouble(), 100000.0);
    EXPECT_EQ(d->QryNmDAntc->RecordCount(), 1) << "the grid shows the lines of the saved advance";
    EXPECT_TRUE(mensajes.messages.isEmpty()) << mensajes.messages.join(QLatin1Char('\n')).toStdString();

    // Unloaded while the database still exists. From here on d must not be used: the data module
    // it points to is no longer found in the application.
    DescargarModulo();
    EXPECT_EQ(Application().FindComponent(QStringLiteral("dtmNmAntce")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, DemoLoad, test::AllBackends(), test::BackendParamName);

}  // namespace
