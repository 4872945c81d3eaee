// Several clients at once, on PostgreSQL (SQLite serialises every save with BEGIN IMMEDIATE).
// Interleavings are forced through server hooks or waits on the server's own lock table, never
// through timing.
#include "Application.h"
#include "Error.h"
#include "NmAntceFixture.h"
#include <gtest/gtest.h>
#include <QThread>
#include <atomic>
#include <barrier>
#include <mutex>
#include <set>
#include <thread>

using namespace zentra;

namespace {

class Concurrency : public zt::AnticiposTest {
protected:
    // Waits until some session of this database waits for a lock that another holds.
    void EsperarBloqueado()
    {
        for (int i = 0; i < 6000; ++i) {
            if (base->Valor(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                           "AND datname = current_database()")).toInt() > 0)
                return;
            QThread::msleep(10);
        }
        ADD_FAILURE() << "no client ever waited for the lock";
    }

    struct Carrera {
        std::vector<int> numeros;  // of every advance saved
        int grabaciones = 0;       // whole saves run (each settles its advance), redone ones included
        QStringList errores;
    };
    // One host per employee, each on its own server, opens the list, waits for the others, then
    // saves `porCliente` new advances of 1,000 of its employee, all at once. Each its own
    // employee: the saves of one contract take turns by design and would not race.
    Carrera GrabarAlMismoTiempo(const std::vector<double>& empleados, int porCliente)
    {
        const int clientes = static_cast<int>(empleados.size());
        std::barrier salida(clientes);
        std::mutex guarda;
        Carrera c;
        std::vector<std::thread> hilos;
        for (int i = 0; i < clientes; ++i) {
            hilos.emplace_back([&, empleado = empleados.at(static_cast<std::size_t>(i))] {
                try {
                    const auto servidorDelCliente = base->NuevoServidor();
                    zt::ModuloDatos m(servidorDelCliente);
                    m.dtm.QryNmAntce->Open();
                    salida.arrive_and_wait();
                    for (int n = 0; n < porCliente; ++n) {
                        m.dtm.QryNmAntce->Insert();
                        m.dtm.QryNmAntceCOD_EMPL->SetAsFloat(empleado);
                        m.dtm.QryNmAntceVAL_ANTI->SetAsFloat(1000);
                        m.dtm.QryNmAntce->Post();
                        std::lock_guard<std::mutex> l(guarda);
                        c.numeros.push_back(m.dtm.QryNmAntceRMT_ANTI->AsInteger());
                    }
                    std::lock_guard<std::mutex> l(guarda);
                    c.grabaciones += zt::Liquidaciones(*servidorDelCliente);
                } catch (const Error& e) {
                    std::lock_guard<std::mutex> l(guarda);
                    c.errores << e.Message();
                }
            });
        }
        for (auto& h : hilos) h.join();
        return c;
    }
    // Every advance of the race saved without an error, each under a number of its own; `distintos`
    // gets the numbers, in order.
    static void CadaUnoConSuNumero(const Carrera& c, std::size_t total, std::set<int>& distintos)
    {
        EXPECT_TRUE(c.errores.isEmpty()) << c.errores.join(QStringLiteral(" | ")).toStdString();
        distintos = std::set<int>(c.numeros.begin(), c.numeros.end());
        EXPECT_EQ(distintos.size(), c.numeros.size()) << "two clients got the same number";
        ASSERT_EQ(c.numeros.size(), total);
    }
};

TEST_P(Concurrency, SeveralClientsTakeDistinctNumbers)
{
    constexpr int kClientes = 4, kPorCliente = 6;
    const Carrera c = GrabarAlMismoTiempo({1001, 1002, 1005, 1006}, kPorCliente);
    std::set<int> distintos;
    ASSERT_NO_FATAL_FAILURE(CadaUnoConSuNumero(c, kClientes * kPorCliente, distintos));
    EXPECT_EQ(*distintos.begin(), 41);
    EXPECT_EQ(*distintos.rbegin(), 41 + kClientes * kPorCliente - 1);
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(),
              41 + kClientes * kPorCliente);
}

struct CasoContador {
    const char* nombre;
    bool condicional;
};
void PrintTo(const CasoContador& c, std::ostream* os) { *os << c.nombre; }

const CasoContador kContadores[] = {{"TheProductsConditionalUpdate", true}, {"AnUnconditionalUpdate", false}};

class CounterReadTwice : public zt::AnticiposCasos<CasoContador> {};

// The other client raises the counter between our read and our update. With the update
// conditional on the value read we notice and read again: one save, the next number. The mutant
// (the same statement without its condition) hands out the other's number: the insert refuses it
// and the whole save has to be done again.
TEST_P(CounterReadTwice, IsNotHandedOutTwice)
{
    const bool condicional = TheCase().condicional;
    zt::ModuloDatos otro(base->NuevoServidor());
    otro.dtm.QryNmAntce->Open();
    auto b = base->NuevoServidor();
    zt::ModuloDatos nuestro(b);
    nuestro.dtm.QryNmAntce->Open();
    QStringList actualizaciones;
    b->Reescribir = [&](const QString& sql) {
        if (!sql.startsWith(QStringLiteral("UPDATE GN_CORMT"))) return sql;
        actualizaciones << sql;
        if (actualizaciones.size() > 1) return sql;
        otro.dtm.QryNmAntce->Insert();
        otro.dtm.QryNmAntceCOD_EMPL->SetAsFloat(1002);
        otro.dtm.QryNmAntceVAL_ANTI->SetAsFloat(1000);
        otro.dtm.QryNmAntce->Post();
        // The product's statement is conditional on the value it read.
        const QString condicion = QStringLiteral("  AND RMT_MAXI = 41\r\n");
        EXPECT_TRUE(sql.endsWith(condicion)) << sql.toStdString();
        if (condicional) return sql;
        const QString mutante = QString(sql).replace(condicion, QString());
        EXPECT_NE(mutante, sql) << "the mutant must change the statement";
        return mutante;
    };
    nuestro.dtm.QryNmAntce->Insert();
    nuestro.dtm.QryNmAntceCOD_EMPL->SetAsFloat(1001);
    nuestro.dtm.QryNmAntceVAL_ANTI->SetAsFloat(1000);
    EXPECT_EQ(zt::Refusal([&] { nuestro.dtm.QryNmAntce->Post(); }), QString());
    EXPECT_EQ(otro.dtm.QryNmAntceRMT_ANTI->AsInteger(), 41);
    EXPECT_EQ(nuestro.dtm.QryNmAntceRMT_ANTI->AsInteger(), 42);
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(), 43);
    EXPECT_EQ(zt::Liquidaciones(*b), condicional ? 1 : 2)
        << (condicional ? "read again, no save lost" : "the mutant's number was refused and the save redone");
    EXPECT_EQ(actualizaciones.size(), 2) << "the counter was read again after the other's change";
}

INSTANTIATE_TEST_SUITE_P(Engines, CounterReadTwice,
                         testing::Combine(testing::Values(test::Backend::Postgres), testing::ValuesIn(kContadores)),
                         test::BackendCaseName<CasoContador>);

// No counter row: the number is the highest stored + 1. Eight hosts saving at once for company 2
// store every advance, each with its own number, and nobody sees an error.
TEST_P(Concurrency, WithoutCounterEightClientsSaveEverythingWithoutErrors)
{
    Application().SetTag(2);
    constexpr int kClientes = 8, kPorCliente = 5;
    std::vector<double> empleados;
    for (int i = 1; i <= kClientes; ++i) {
        empleados.push_back(2100 + i);
        base->Exec(QStringLiteral(
                       "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (2, %1, 'CLIENTE', 'DOS')")
                       .arg(2100 + i));
        base->Exec(
            QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (2, %1, 'R-1', 1)")
                .arg(2100 + i));
        base->Exec(QStringLiteral(
                       "INSERT INTO NM_CESEN (COD_EMPR, COD_EMPL, NRO_CONT, ANO_LIQU, TIP_CESA, CES_CONS, CES_CAUS) "
                       "VALUES (2, %1, 'R-1', %2, 'A', 1000000, 0)")
                       .arg(2100 + i)
                       .arg(zt::AnoActual() - 1));
    }
    const Carrera c = GrabarAlMismoTiempo(empleados, kPorCliente);
    std::set<int> distintos;
    ASSERT_NO_FATAL_FAILURE(CadaUnoConSuNumero(c, kClientes * kPorCliente, distintos));
    EXPECT_EQ(c.grabaciones, kClientes * kPorCliente)
        << "the company's numbering is held per save: none had to be redone";
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 2")), 2 + kClientes * kPorCliente);
    EXPECT_EQ(*distintos.rbegin(), 17 + kClientes * kPorCliente);
}

// Another client takes the number while our save runs (a program that numbers without our rule):
// the insert fails on the key and the whole save is redone with a number drawn again.
TEST_P(Concurrency, WithoutCounterATakenKeyRedoesTheSave)
{
    Application().SetTag(2);
    auto b = base->NuevoServidor();
    zt::ModuloDatos nuestro(b);
    nuestro.dtm.QryNmAntce->Open();
    int intercalados = 0;
    b->AntesDeActualizar = [&](const RowDelta& delta) {
        if (intercalados >= 2 || delta.table != QLatin1String("NM_ANTCE")) return;
        ++intercalados;
        base->Exec(
            QStringLiteral("INSERT INTO NM_ANTCE (COD_EMPR, RMT_ANTI, ACT_ESTA) SELECT 2, MAX(RMT_ANTI) + 1, 'A' "
                           "FROM NM_ANTCE WHERE COD_EMPR = 2"));
    };
    nuestro.dtm.QryNmAntce->Insert();
    nuestro.dtm.QryNmAntceCOD_EMPL->SetAsFloat(2001);
    nuestro.dtm.QryNmAntceVAL_ANTI->SetAsFloat(1000);
    nuestro.dtm.QryNmAntceOBS_ERVA->SetAsString(QStringLiteral("NUESTRO"));
    EXPECT_NO_THROW(nuestro.dtm.QryNmAntce->Post());
    EXPECT_EQ(intercalados, 2);
    EXPECT_EQ(nuestro.dtm.QryNmAntceRMT_ANTI->AsInteger(), 20) << "18 and 19 went to the other program";
    EXPECT_EQ(zt::Liquidaciones(*b), 3) << "the whole save ran again each time";
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT OBS_ERVA FROM NM_ANTCE WHERE COD_EMPR = 2 AND RMT_ANTI = 20"))
                  .toString()
                  .trimmed(),
              QStringLiteral("NUESTRO"));
}

// Two clerks save 600,000 each against a ceiling of 1,000,000 for one contract. The first one
// stops after its check, in its settlement, until the second is waiting for the contract's lock.
TEST_P(Concurrency, TwoSavesAgainstOneCeiling)
{
    std::atomic<bool> primeroDetenido{false};
    QString mensajeSegundo = QStringLiteral("(sin terminar)");
    NuevoCon(1006);
    dtm().QryNmAntceVAL_ANTI->SetAsFloat(600000);

    std::thread segundo([&] {
        try {
            zt::ModuloDatos m(base->NuevoServidor());
            m.dtm.QryNmAntce->Open();
            m.dtm.QryNmAntce->Insert();
            m.dtm.QryNmAntceCOD_EMPL->SetAsFloat(1006);
            m.dtm.QryNmAntceVAL_ANTI->SetAsFloat(600000);
            primeroDetenido.wait(false);
            m.dtm.QryNmAntce->Post();
            mensajeSegundo = QString();
        } catch (const Error& e) {
            mensajeSegundo = e.Message();
        }
    });
    servidor->AntesDeFuncion = [&](const QVariant&) {
        if (primeroDetenido) return;
        primeroDetenido = true;
        primeroDetenido.notify_all();
        EsperarBloqueado();
    };
    EXPECT_NO_THROW(dtm().QryNmAntce->Post());
    segundo.join();
    EXPECT_EQ(mensajeSegundo, QStringLiteral("Valor total anticipo no puede ser mayor que saldo de Cesantias"));
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND COD_EMPL = 1006")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Concurrency, testing::Values(test::Backend::Postgres), test::BackendParamName);

}  // namespace
