// The employee lookup on 100,000 employees of one company (one contract each), as a clerk uses it:
// a query by example on the surname (folded, anywhere in the text: many matches and few), the full
// list, and an incremental keystroke on the full list (folded prefix: one found at the end, one
// found nowhere, the worst case). Each beside the old way (upper-cased prefix; a case-insensitive
// prefix), for reference. Through the dataset layer and the application server as the dialog runs
// them; the user is an application user (on PostgreSQL bound by row-level security). Medians,
// never asserted.
//
//   bench_lookup [--postgres] [rounds]     (PostgreSQL: the ZENTRA_TEST_PG* cluster)
#include "QbeConditionBuilder.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "SqlAnalyzer.h"
#include "TestDatabase.h"
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zentra;

namespace {

constexpr int kEmployees = 100000;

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
    static const char* const names[] = {"PÉREZ", "GÓMEZ", "NÚÑEZ", "PEÑA", "RAMÍREZ", "LÓPEZ", "DÍAZ", "TORRES", "ROJAS", "VARGAS",
                                        "CASTRO", "MUÑOZ", "ÁLVAREZ", "JIMÉNEZ", "MARTÍNEZ", "RUIZ", "HERNÁNDEZ", "SÁNCHEZ",
                                        "GARCÍA", "RODRÍGUEZ", "MORENO", "CARDONA", "OSPINA", "QUINTERO", "MEJÍA", "BETANCUR",
                                        "ARANGO", "RESTREPO", "GIRALDO", "CORREA"};
    return QString::fromUtf8(names[i % 30]);
}

void Fill(AdminConnection& admin)
{
    static const char* const first[] = {"JOSÉ", "MARÍA", "ANDRÉS", "LUCÍA", "IÑAKI", "CARLOS", "ANA", "LUIS", "JULIÁN", "SOFÍA"};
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
    test::TestDatabase db(engine);
    db.InstallSchema();
    const test::TestUser user = db.MakeUser();
    Fill(*db.Admin());
    if (postgres) db.Admin()->Execute(QStringLiteral("ANALYZE BI_EMPLE"));
    if (postgres) db.Admin()->Execute(QStringLiteral("ANALYZE NM_CONTR"));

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
    const auto oldQuery = [&](const QString& prefix) {
        list.Requery(base + QStringLiteral(" AND UPPER(a.ape_empl) LIKE :P"), QVariantMap{{QStringLiteral("P"), QString(prefix.toUpper() + QLatin1Char('%'))}});
        found = list.RecordCount();
    };

    std::printf("Employee lookup on %s, %d employees, %d rounds, medians\n", postgres ? "PostgreSQL" : "SQLite", kEmployees, rounds);
    const struct {
        const char* what;
        std::function<void()> work;
    } queries[] = {
        {"query by example \"gomez\" (folded, anywhere)", [&] { query(QStringLiteral("gomez")); }},
        {"query by example \"Zuluaga\" (folded, anywhere)", [&] { query(QStringLiteral("Zuluaga")); }},
        {"  old way: UPPER(ape_empl) LIKE 'ZULUAGA%'", [&] { oldQuery(QStringLiteral("Zuluaga")); }},
        {"the full list", [&] { list.Requery(base); found = list.RecordCount(); }},
    };
    for (const auto& q : queries) {
        const double ms = MedianMs(rounds, q.work);
        std::printf("  %-52s %8.1f ms  (%d rows)\n", q.what, ms, found);
    }

    // A keystroke of the incremental search on the full list.
    list.Requery(base);
    const struct {
        const char* what;
        QString text;
        int options;
    } keys[] = {
        {"keystroke \"ultim\", folded prefix found last", QStringLiteral("ultim"), loPartialKey | loCaseInsensitive | loAccentInsensitive},
        {"keystroke, folded prefix found nowhere", QStringLiteral("zzz"), loPartialKey | loCaseInsensitive | loAccentInsensitive},
        {"  old way: case-insensitive prefix found nowhere", QStringLiteral("zzz"), loPartialKey | loCaseInsensitive},
    };
    for (const auto& k : keys) {
        list.First();
        const double ms = MedianMs(rounds, [&] {
            list.First();
            list.Locate(QStringLiteral("ape_empl"), QVariantList{k.text}, k.options);
        });
        std::printf("  %-52s %8.1f ms  (row %d of %d)\n", k.what, ms, list.RecNo(), list.RecordCount());
    }
    std::printf("Goal: a search answers within about 0.3 s; a keystroke within about 50 ms.\n");
    return 0;
}
