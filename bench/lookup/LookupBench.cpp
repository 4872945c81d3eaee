// The employee lookup on 10,000 and 100,000 employees of one company (one contract each), as a
// clerk uses it: a query by example on the surname (folded, anywhere in the text: many matches and
// few) beside the old upper-cased prefix, the full list, and the incremental search's keystrokes on
// the full list through the dialog's index (TIndiceBusqueda: built once per opening, then a
// binary search) beside a plain scan of every row (Locate, folded prefix), typing a surname found
// at the end of the list and one found nowhere, the worst case for the scan. Through the dataset
// layer and the application server as the dialog runs them; the user is an application user (on
// PostgreSQL bound by row-level security). Medians, printed beside their goals, never asserted.
//
//   bench_lookup [--postgres] [rounds]     (PostgreSQL: the ZENTRA_TEST_PG* cluster)
#include "IndiceBusqueda.h"
#include "QbeConditionBuilder.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SqlAnalyzer.h"
#include "TestDatabase.h"
#include "../common/BenchTable.h"
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zentra;

namespace {


double MedianMs(int rounds, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

QString Surname(int i)
{
    static const char* const names[] = {"PÉREZ",   "GÓMEZ",     "NÚÑEZ",    "PEÑA",     "RAMÍREZ",   "LÓPEZ",
                                        "DÍAZ",    "TORRES",    "ROJAS",    "VARGAS",   "CASTRO",    "MUÑOZ",
                                        "ÁLVAREZ", "JIMÉNEZ",   "MARTÍNEZ", "RUIZ",     "HERNÁNDEZ", "SÁNCHEZ",
                                        "GARCÍA",  "RODRÍGUEZ", "MORENO",   "CARDONA",  "OSPINA",    "QUINTERO",
                                        "MEJÍA",   "BETANCUR",  "ARANGO",   "RESTREPO", "GIRALDO",   "CORREA"};
    return QString::fromUtf8(names[i % 30]);
}

void Fill(AdminConnection& admin, int kEmployees)
{
    static const char* const first[] = {"JOSÉ",   "MARÍA", "ANDRÉS", "LUCÍA",  "IÑAKI",
                                        "CARLOS", "ANA",   "LUIS",   "JULIÁN", "SOFÍA"};
    admin.Begin();
    for (int from = 0; from < kEmployees; from += 1000) {
        QString employees = QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES ");
        QString contracts = QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES ");
        for (int i = from; i < from + 1000; ++i) {
            // Ten employees in all are called ZULUAGA: the rare surname a clerk looks for; the last
            // one alone is ÚLTIMO, what an incremental search finds at the end of the list.
            const QString surname = i == kEmployees - 1   ? QString::fromUtf8("ÚLTIMO")
                                    : i % 10000 == 4321 ? QStringLiteral("ZULUAGA")
                                                        : Surname(i * 7 + 3);
            const QString sep = i > from ? QStringLiteral(", ") : QString();
            employees += sep + QStringLiteral("(1, %1, '%2', '%3 %4')")
                                   .arg(1000000 + i)
                                   .arg(QString::fromUtf8(first[i % 10]), surname, Surname(i / 30));
            contracts += sep + QStringLiteral("(1, %1, 'C-%2', 1)").arg(1000000 + i).arg(i);
        }
        admin.Execute(employees);
        admin.Execute(contracts);
    }
    admin.Commit();
}

// The figures of one size.
struct Figures {
    double gomez = 0, zuluaga = 0, zuluagaOld = 0, fullList = 0;
    double build = 0, keyIndex = 0, keyIndexNowhere = 0, keyScan = 0, keyScanNowhere = 0;
    int gomezRows = 0, zuluagaRows = 0, rows = 0;
};

Figures Measure(test::Backend engine, int employees, int rounds)
{
    Figures f;
    test::TestDatabase db(engine);
    db.InstallSchema();
    const test::TestUser user = db.MakeUser();
    Fill(*db.Admin(), employees);
    if (engine == test::Backend::Postgres) db.Admin()->Execute(QStringLiteral("ANALYZE BI_EMPLE"));
    if (engine == test::Backend::Postgres) db.Admin()->Execute(QStringLiteral("ANALYZE NM_CONTR"));

    SDCOMConnection connection;
    connection.SetAppServer(std::shared_ptr<IAppServer>(db.Connect(user)));
    SClientDataSet list(nullptr, QStringLiteral("CdsTmp"));
    list.SetProviderName(QStringLiteral("DtsPTemporal"));
    list.SetRemoteServer(&connection);
    const QString base = QStringLiteral(
        "select a.cod_empl,a.nom_empl,a.ape_empl,b.nro_cont \r\nfrom bi_emple a,nm_contr b              \r\n"
        "where a.cod_empr=b.cod_empr and         \r\n      a.cod_empl=b.cod_empl and         \r\n      a.cod_empr= 1");
    list.SetCommandText(base + QStringLiteral(" AND 1=0"));
    list.Open();
    const QList<QbeField> fields = QbeConditionBuilder::FieldsOf(list);

    int found = 0;
    const auto query = [&](const QString& surname) {
        QbeConditionBuilder builder(base, fields);
        builder.SetHasWhere(true);
        QVariantMap params;
        const QString condition = builder.Build({{QStringLiteral("ape_empl"), surname}}, &params);
        list.Requery(SqlAnalyzer(base).WithCondition(condition), params);
        found = list.RecordCount();
    };
    f.gomez = MedianMs(rounds, [&] { query(QStringLiteral("gomez")); });
    f.gomezRows = found;
    f.zuluaga = MedianMs(rounds, [&] { query(QStringLiteral("Zuluaga")); });
    f.zuluagaRows = found;
    f.zuluagaOld = MedianMs(rounds, [&] {
        list.Requery(base + QStringLiteral(" AND UPPER(a.ape_empl) LIKE :P"),
                     QVariantMap{{QStringLiteral("P"), QStringLiteral("ZULUAGA%")}});
    });
    f.fullList = MedianMs(rounds, [&] { list.Requery(base); });
    f.rows = list.RecordCount();

    // The keystrokes of a surname, one after the other, as the box's text grows: each the time of
    // one key. The index is the dialog's, built once per opening of the list.
    SField* surname = list.FieldByName(QStringLiteral("ape_empl"));
    TIndiceBusqueda index(&list);
    f.build = MedianMs(rounds, [&] {
        index.Invalidar();
        index.Preparar(surname);
    });
    const auto perKey = [&](const QString& word, const std::function<void(const QString&)>& key) {
        std::vector<double> keys;
        for (int r = 0; r < rounds; ++r)
            for (int n = 1; n <= word.size(); ++n) {
                list.First();
                const QString text = word.left(n);
                keys.push_back(MedianMs(1, [&] { key(text); }));
            }
        std::sort(keys.begin(), keys.end());
        return keys[keys.size() / 2];
    };
    const auto byIndex = [&](const QString& text) {
        const int row = index.Buscar(surname, text);
        if (row >= 0) list.SetRecNo(row + 1);
    };
    const auto byScan = [&](const QString& text) {
        list.Locate(QStringLiteral("ape_empl"), QVariantList{text},
                    loPartialKey | loCaseInsensitive | loAccentInsensitive);
    };
    f.keyIndex = perKey(QStringLiteral("ultim"), byIndex);
    const int indexRow = list.RecNo();
    f.keyScan = perKey(QStringLiteral("ultim"), byScan);
    if (list.RecNo() != indexRow) std::fprintf(stderr, "bench_lookup: the index and the scan found different rows\n");
    f.keyIndexNowhere = perKey(QStringLiteral("zzzzz"), byIndex);
    f.keyScanNowhere = perKey(QStringLiteral("zzzzz"), byScan);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool postgres = false;
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--postgres") postgres = true;
        else rounds = std::max(1, std::atoi(argv[i]));
    }
    const auto engine = postgres ? test::Backend::Postgres : test::Backend::Sqlite;
    if (!test::BackendUnavailable(engine).isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(test::BackendUnavailable(engine)));
        return 1;
    }
    const int sizes[] = {10000, 100000};
    std::vector<Figures> all;
    for (int n : sizes) all.push_back(Measure(engine, n, rounds));
    std::printf("Employee lookup on %s, %d rounds, medians\n", postgres ? "PostgreSQL" : "SQLite", rounds);
    bench::Table table("Figures");
    for (size_t i = 0; i < all.size(); ++i) {
        const Figures& f = all[i];
        const std::string n = QLocale(QLocale::English).toString(sizes[i]).toStdString() + ": ";
        table.Add(n + "query by example \"gomez\" vs old UPPER LIKE prefix", "ms", f.gomez, f.zuluagaOld,
                  bench::Goal::AtMost(300));
        table.Add(n + "query by example \"Zuluaga\" vs old UPPER LIKE prefix", "ms", f.zuluaga, f.zuluagaOld,
                  bench::Goal::AtMost(300));
        table.Add(n + "the full list (" + std::to_string(f.rows) + " rows), no baseline", "ms", f.fullList, -1);
        table.Add(n + "index of the column, once per opening, vs the list", "ms", f.build, f.fullList);
        table.Add(n + "keystroke \"ultim\" (found last): index vs scan", "ms", f.keyIndex, f.keyScan,
                  bench::Goal::AtMost(1));
        table.Add(n + "keystroke found nowhere: index vs scan", "ms", f.keyIndexNowhere, f.keyScanNowhere,
                  bench::Goal::AtMost(1));
    }
    table.Print();
    bench::Growth growth("cost per employee listed", "us");
    const Figures& small = all.front();
    const Figures& large = all.back();
    const double s = sizes[0], l = sizes[1];
    growth.Add("the full list", s, small.fullList * 1e3, l, large.fullList * 1e3);
    growth.Add("the index, once per opening", s, small.build * 1e3, l, large.build * 1e3);
    growth.Add("keystroke by the index", s, small.keyIndex * 1e3, l, large.keyIndex * 1e3);
    growth.Add("keystroke by a scan", s, small.keyScan * 1e3, l, large.keyScan * 1e3);
    growth.Print();
    return 0;
}
