// Round trips and times of the window's own work on a PostgreSQL server far away: the window's
// session reaches the server through a relay that delays each direction (0, 1 and 10 ms: round
// trips of loopback, 2 ms and 20 ms), and libpq's requests are counted where libpq is called
// (LibpqCount.h). Measured, each on the real main form offscreen with simulated keys:
//   (a) choosing an employee by typing the code (Return), the window drawn after;
//   (b) saving a new advance whose prototype gives three concept lines (Ctrl+S), drawn after;
//   (c) opening the list and showing its first 30 advances (the list page), drawn after.
// Each beside its limit, the same work in the least statements (one statement for (a)), and its
// goal. Rounds are interleaved over the delays; times are min/median/max over the rounds.
//
//   bench/roundtrips/run [rounds]      starts a throw-away PostgreSQL and runs this program
//   bench_roundtrips [rounds]          with the ZENTRA_TEST_PG* variables of scripts/test
#include "../common/DirectChoice.h"
#include "Application.h"
#include "DelayRelay.h"
#include "Error.h"
#include "Globals.h"
#include "LibpqCount.h"
#include "MessageService.h"
#include "NmAntceFixture.h"
#include "TDBEdit.h"
#include "TDBNavigator.h"
#include "TZNavegador.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include "UNmAntCe.h"
#include <QApplication>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace zentra;

namespace {

using Clock = std::chrono::steady_clock;

// Round trips of the delays measured, and each one-way delay of the relay.
struct Delay {
    const char* name;
    std::chrono::microseconds oneWay;
};
const Delay kDelays[] = {{"loopback", std::chrono::microseconds(0)},
                         {"2 ms", std::chrono::microseconds(1000)},
                         {"20 ms", std::chrono::microseconds(10000)}};
constexpr int kDelayCount = int(std::size(kDelays));

// Advances of company 1 added for the list, each of an employee of its own.
constexpr int kListEmployees = 240;
constexpr int kScreenRows = 30;

struct Sample {
    std::vector<long long> roundTrips, statements;
    std::vector<double> ms[kDelayCount];
};

struct Stats {
    double min, median, max;
};

Stats Of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty()) return {0, 0, 0};
    return {v.front(), v[v.size() / 2], v.back()};
}

// One measured piece of work: the round trips, statements and milliseconds it took.
template <typename Work>
void Measure(Sample& s, int delay, Work&& work)
{
    // ZENTRA_RT_TRACE: each measured work marked among libpq's requests (LibpqCount.cpp).
    if (qEnvironmentVariableIsSet("ZENTRA_RT_TRACE")) std::fprintf(stderr, "== measured work\n");
    const long long r0 = rt::RoundTrips(), s0 = rt::Statements();
    const auto t0 = Clock::now();
    work();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    s.ms[delay].push_back(ms);
    s.roundTrips.push_back(rt::RoundTrips() - r0);
    s.statements.push_back(rt::Statements() - s0);
}

long long MaxOf(const std::vector<long long>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
long long MinOf(const std::vector<long long>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// The window drawn as a screen shows it: posted events handled and every widget painted.
void Draw(QWidget* window)
{
    QCoreApplication::processEvents();
    (void)window->grab();
    QCoreApplication::processEvents();
}

QString Extra()
{
    const int y = zt::AnoActual();
    QString s;
    // Prototype 10: every concept gives a line.
    s += QStringLiteral("UPDATE NM_FACON SET FAC_CONC = 0.5 WHERE COD_EMPR = 1 AND COD_CONC IN (121, 122);\n");
    for (int i = 0; i < kListEmployees; ++i) {
        const int e = 3000 + i;
        s += QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1, %1, 'NOMBRE %1', "
                            "'APELLIDO');\n")
                 .arg(e);
        s +=
            QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (1, %1, 'L-%1', 1);\n")
                .arg(e);
        s +=
            QStringLiteral(
                "INSERT INTO NM_CESEN (COD_EMPR, COD_EMPL, NRO_CONT, ANO_LIQU, FEC_LIQU, TIP_CESA, CES_CONS, CES_CAUS) "
                "VALUES (1, %1, 'L-%1', %2, '%2-12-31 00:00:00.000', 'A', 2000000, 100000);\n")
                .arg(e)
                .arg(y - 1);
        s +=
            QStringLiteral(
                "INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, "
                "NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, "
                "PAG_MENS) VALUES ('SEMILLA', '%2-01-15 00:00:00.000', 'A', 1, %3, '%2-01-15 00:00:00.000', %2, %1, "
                "'L-%1', 10, 0, 1000, 1000, 2000000, 'A', 'N', 'N', 'LISTA', 'N');\n")
                .arg(e)
                .arg(y)
                .arg(1000 + i);
    }
    return s;
}

void PrintLine(const char* what, double figure, double baseline, const char* unit, const char* goal)
{
    std::printf("  %-52s %10.1f %10.1f %8.2f %-4s  %s\n", what, figure, baseline,
                baseline > 0 ? figure / baseline : 0.0, unit, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString why = test::BackendUnavailable(test::Backend::Postgres);
    if (!why.isEmpty()) {
        std::fprintf(stderr, "bench_roundtrips: %s\n", qPrintable(why));
        return 1;
    }
    RecordingMessageService messages;
    try {
        zt::BaseAnticipos base(test::Backend::Postgres);
        base.admin->RunScript(Extra());
        ServerConfig config = base.db->ConfigFor(base.user);
        rt::DelayRelay relay(config.host.toStdString(), config.port);
        config.host = QStringLiteral("127.0.0.1");
        config.port = relay.Port();
        std::shared_ptr<IAppServer> server(ConnectAppServer(config));

        Application().SetTag(1);
        gStCodiUsua = base.user.code;
        gStPassUsua = base.user.password;
        gStTipoUsuario = base.user.type;
        dtmNmAntce = Application().CreateForm<TdtmNmAntce>(QStringLiteral("dtmNmAntce"));
        frmNmAntCe = Application().CreateForm<TfrmNmAntCe>(QStringLiteral("frmNmAntCe"));
        frmNmAntCe->DCOMCnction->SetAppServer(server);
        frmNmAntCe->Initialize();
        TfrmNmAntCe* w = frmNmAntCe;
        TdtmNmAntce* d = dtmNmAntce;
        w->resize(1280, 1000);
        w->show();
        // The window as tall as a list page of 30 advances.
        w->MostrarDetalle(false);
        Draw(w);
        for (int i = 0; i < 4; ++i) {
            const int shown = w->DBGFrm->rowAt(w->DBGFrm->viewport()->height() - 1) + 1;
            const int rowHeight = w->DBGFrm->verticalHeader()->defaultSectionSize();
            if (shown <= 0 || shown == kScreenRows) break;
            w->resize(1280, w->height() - (shown - kScreenRows) * rowHeight);
            Draw(w);
        }
        auto refused = [&](const char* where) {
            if (messages.messages.isEmpty()) return false;
            std::fprintf(stderr, "bench_roundtrips: %s: %s\n", where,
                         qPrintable(messages.messages.join(QLatin1Char('\n'))));
            return true;
        };
        if (refused("opening the window")) return 1;

        const int y = zt::AnoActual();
        const ParsedSql direct = bench::DirectEmployeeChoice();

        Sample choose, chooseDirect, save, list;
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < kDelayCount; ++k) {
                relay.SetOneWayDelay(kDelays[k].oneWay);
                // (a) a new advance, the employee's code typed and Return pressed.
                w->MostrarDetalle(true);
                w->ZNvgdrFrm->BtnClick(TDBNavigator::nbInsert);
                Draw(w);
                w->DbEdtCOD_EMPL->setFocus();
                Measure(choose, k, [&] {
                    QTest::keyClicks(w->DbEdtCOD_EMPL, QStringLiteral("1001"));
                    QTest::keyClick(w->DbEdtCOD_EMPL, Qt::Key_Return);
                    Draw(w);
                });
                if (refused("choosing an employee") || d->QryNmAntceNRO_CONT->AsString() != QLatin1String("C-1"))
                    return 1;
                d->QryNmAntce->Cancel();
                Draw(w);
                Measure(chooseDirect, k, [&] {
                    if (server->Open(QStringLiteral("DtsPTemporal"), direct, {y - 1, y, 10, 1, 1001.0}).rows.size()
                        != 1)
                        throw Error(QStringLiteral("the direct statement found no contract"));
                });

                // (b) a new advance of employee 1002 for 1,000, saved with Ctrl+S.
                w->ZNvgdrFrm->BtnClick(TDBNavigator::nbInsert);
                QTest::keyClicks(w->DbEdtCOD_EMPL, QStringLiteral("1002"));
                QTest::keyClick(w->DbEdtCOD_EMPL, Qt::Key_Return);
                w->DBEValAnti->setFocus();
                QTest::keyClick(w->DBEValAnti, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(w->DBEValAnti, QStringLiteral("1000"));
                QTest::keyClick(w->DBEValAnti, Qt::Key_Return);
                Draw(w);
                if (refused("entering the advance to save")) return 1;
                Measure(save, k, [&] {
                    w->ZNvgdrFrm->BtnClick(TDBNavigator::nbPost);
                    Draw(w);
                });
                if (refused("saving the advance") || d->QryNmAntce->State() != DataSetState::Browse
                    || d->QryNmDAntc->RecordCount() != 3) {
                    std::fprintf(stderr, "bench_roundtrips: the save did not store three lines\n");
                    return 1;
                }

                // (c) the list opened again and its first screen shown.
                w->MostrarDetalle(false);
                Draw(w);
                Measure(list, k, [&] {
                    w->DBQbe1->Zquery(QString());
                    Draw(w);
                });
                if (refused("opening the list")) return 1;
            }
        }
        const int shown = w->DBGFrm->rowAt(w->DBGFrm->viewport()->height() - 1) + 1;

        std::printf(
            "Round trips of the window's work on PostgreSQL, %d interleaved rounds per delay (relay on loopback)\n",
            rounds);
        std::printf("  %-52s %10s %10s %8s %-4s  %s\n", "", "project", "limit", "ratio", "", "goal");
        struct Row {
            const char* what;
            Sample* s;
            Sample* limit;
            long long limitTrips;
            const char* goalTrips;
            double goalMs20;  // 0: none
        };
        const Row rows[] = {
            {"(a) choosing an employee by typing the code", &choose, &chooseDirect, -1, "<= 8", 300},
            {"(b) saving an advance with three concept lines", &save, nullptr, 3, "<= 12 (BEGIN and COMMIT included)",
             400},
            {"(c) opening the list, first 30 advances shown", &list, nullptr, 1, "<= 4", 0},
        };
        for (const Row& r : rows) {
            std::printf("%s\n", r.what);
            const long long trips = MaxOf(r.s->roundTrips);
            const long long limit = r.limit ? MaxOf(r.limit->roundTrips) : r.limitTrips;
            PrintLine("round trips", double(trips), double(limit), "", r.goalTrips);
            if (MinOf(r.s->roundTrips) != trips)
                std::printf("  (round trips differ between rounds: %lld to %lld)\n", MinOf(r.s->roundTrips), trips);
            PrintLine("statements sent", double(MaxOf(r.s->statements)),
                      r.limit ? double(MaxOf(r.limit->statements)) : double(limit), "", "");
            for (int k = 0; k < kDelayCount; ++k) {
                const Stats s = Of(r.s->ms[k]);
                const Stats l = r.limit ? Of(r.limit->ms[k]) : Stats{0, 0, 0};
                char what[96], goal[96] = "";
                std::snprintf(what, sizeof what, "time at %s a round trip, ms (min %.1f, max %.1f)", kDelays[k].name,
                              s.min, s.max);
                if (k == kDelayCount - 1 && r.goalMs20 > 0) std::snprintf(goal, sizeof goal, "<= %.0f", r.goalMs20);
                PrintLine(what, s.median, r.limit ? l.median : 0.0, "", goal);
            }
            // What each millisecond added to a round trip costs: the round trips the time says.
            const double grown = (Of(r.s->ms[kDelayCount - 1]).median - Of(r.s->ms[0]).median) / 20.0;
            std::printf("  %-52s %10.1f   (the count: %lld)\n", "growth: ms added per ms of round trip", grown, trips);
        }
        std::printf("rows shown by the list page: %d (goal counts %d)\n", shown, kScreenRows);

        Application().Free(frmNmAntCe);
        Application().Free(dtmNmAntce);
        frmNmAntCe = nullptr;
        dtmNmAntce = nullptr;
    } catch (const Error& e) {
        std::fprintf(stderr, "bench_roundtrips: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_roundtrips: %s\n", e.what());
        return 1;
    }
    return 0;
}
