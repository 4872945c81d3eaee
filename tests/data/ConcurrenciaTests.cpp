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

class Concurrencia : public zt::AnticiposTest {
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
};

TEST_P(Concurrencia, VariosClientesTomanConsecutivosDistintos)
{
    constexpr int kClientes = 4, kPorCliente = 6;
    std::barrier salida(kClientes);
    std::mutex guarda;
    std::vector<int> numeros;
    QStringList errores;
    std::vector<std::thread> hilos;
    for (int c = 0; c < kClientes; ++c) {
        hilos.emplace_back([&] {
            try {
                zt::ModuloDatos m(base->NuevoServidor());
                m.dtm.QryNmAntce->Open();
                salida.arrive_and_wait();
                for (int i = 0; i < kPorCliente; ++i) {
                    m.dtm.QryNmAntce->Insert();
                    m.dtm.QryNmAntce->Post();
                    std::lock_guard<std::mutex> l(guarda);
                    numeros.push_back(m.dtm.QryNmAntceRMT_ANTI->AsInteger());
                }
            } catch (const Error& e) {
                std::lock_guard<std::mutex> l(guarda);
                errores << e.Message();
            }
        });
    }
    for (auto& h : hilos) h.join();
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QStringLiteral(" | ")).toStdString();
    std::set<int> distintos(numeros.begin(), numeros.end());
    EXPECT_EQ(distintos.size(), numeros.size()) << "two clients got the same number";
    ASSERT_EQ(numeros.size(), std::size_t{kClientes * kPorCliente});
    EXPECT_EQ(*distintos.begin(), 41);
    EXPECT_EQ(*distintos.rbegin(), 41 + kClientes * kPorCliente - 1);
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(), 41 + kClientes * kPorCliente);
}

// The other client raises the counter between our read and our update. With the update
// conditional on the value read we notice and read again; an unconditional one (the mutant
// row) hands out the other's number, which the insert then refuses.
TEST_P(Concurrencia, ElContadorLeidoPorDosClientesNoSeRepite)
{
    for (bool condicional : {true, false}) {
        SCOPED_TRACE(condicional);
        base->Exec(QStringLiteral("DELETE FROM NM_ANTCE WHERE COD_EMPR = 1 AND RMT_ANTI >= 41"));
        base->Exec(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = 41 WHERE COD_EMPR = 1"));
        zt::ModuloDatos otro(base->NuevoServidor());
        otro.dtm.QryNmAntce->Open();
        auto b = base->NuevoServidor();
        zt::ModuloDatos nuestro(b);
        nuestro.dtm.QryNmAntce->Open();
        bool intercalado = false;
        b->Reescribir = [&](const QString& sql) {
            if (!sql.startsWith(QStringLiteral("UPDATE GN_CORMT"))) return sql;
            if (!intercalado) {
                intercalado = true;
                otro.dtm.QryNmAntce->Insert();
                otro.dtm.QryNmAntce->Post();
            }
            return condicional ? sql : QString(sql).replace(QStringLiteral("  AND RMT_MAXI = 41\r\n"), QString());
        };
        nuestro.dtm.QryNmAntce->Insert();
        QString mensaje;
        ErrorCode codigo = ErrorCode::General;
        try {
            nuestro.dtm.QryNmAntce->Post();
        } catch (const Error& e) {
            mensaje = e.Message();
            codigo = e.Code();
        }
        EXPECT_TRUE(intercalado);
        EXPECT_EQ(otro.dtm.QryNmAntceRMT_ANTI->AsInteger(), 41);
        if (condicional) {
            EXPECT_EQ(mensaje, QString());
            EXPECT_EQ(nuestro.dtm.QryNmAntceRMT_ANTI->AsInteger(), 42);
            EXPECT_EQ(base->Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")).toInt(), 43);
        } else {
            EXPECT_EQ(codigo, ErrorCode::DuplicateKey) << mensaje.toStdString();
            EXPECT_EQ(nuestro.dtm.QryNmAntceRMT_ANTI->AsInteger(), 41) << "the mutant hands out a number already given";
        }
    }
}

// No counter row: the number is the highest stored + 1, so another client can take it while
// our save runs; the insert then fails on the key and the whole save is redone once.
TEST_P(Concurrencia, SinContadorLaClaveRepetidaRehaceLaGrabacion)
{
    Application().SetTag(2);
    zt::ModuloDatos otro(base->NuevoServidor());
    otro.dtm.QryNmAntce->Open();
    auto b = base->NuevoServidor();
    zt::ModuloDatos nuestro(b);
    nuestro.dtm.QryNmAntce->Open();
    bool intercalado = false;
    b->AntesDeActualizar = [&](const RowDelta& delta) {
        if (intercalado || delta.table != QLatin1String("NM_ANTCE")) return;
        intercalado = true;
        otro.dtm.QryNmAntce->Insert();
        otro.dtm.QryNmAntce->Post();
    };
    nuestro.dtm.QryNmAntce->Insert();
    nuestro.dtm.QryNmAntceOBS_ERVA->SetAsString(QStringLiteral("NUESTRO"));
    EXPECT_NO_THROW(nuestro.dtm.QryNmAntce->Post());
    EXPECT_EQ(otro.dtm.QryNmAntceRMT_ANTI->AsInteger(), 18);
    EXPECT_EQ(nuestro.dtm.QryNmAntceRMT_ANTI->AsInteger(), 19);
    EXPECT_EQ(nuestro.forma.liquidaciones, 2) << "the whole save ran again";
    EXPECT_EQ(base->Valor(QStringLiteral("SELECT OBS_ERVA FROM NM_ANTCE WHERE COD_EMPR = 2 AND RMT_ANTI = 19")).toString().trimmed(),
              QStringLiteral("NUESTRO"));
}

// Two clerks save 600,000 each against a ceiling of 1,000,000 for one contract. The first one
// stops after its check, until the second is waiting for the contract's lock.
TEST_P(Concurrencia, DosGrabacionesContraUnMismoTope)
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
    modulo->forma.alLiquidar = [&] {
        primeroDetenido = true;
        primeroDetenido.notify_all();
        EsperarBloqueado();
    };
    EXPECT_NO_THROW(dtm().QryNmAntce->Post());
    segundo.join();
    EXPECT_EQ(mensajeSegundo, QStringLiteral("Valor total anticipo no puede ser mayor que saldo de Cesantias"));
    EXPECT_EQ(base->Cuenta(QStringLiteral("NM_ANTCE"), QStringLiteral("COD_EMPR = 1 AND COD_EMPL = 1006")), 1);
}

INSTANTIATE_TEST_SUITE_P(Motores, Concurrencia, testing::Values(test::Backend::Postgres), test::BackendParamName);

}  // namespace
