// Figures of the dataset layer against the bare SQLite C API, printed beside their goals:
//   1. open 10,000 and 100,000 advance-shaped rows: time and peak memory vs plain structs read by
//      a program that keeps its connection and prepared statement, as the dataset side keeps its
//      own (goal at 100,000 ≤1.5×, ≤2×), and the time per row at both sizes;
//      the goal holds with TZ unset, where every local-time date would ask /etc/localtime
//   2. one scratch look-up (close, statement, parameters, open, read) vs a reused prepared
//      statement, reset after each read as the driver does (goal ≤2×)
//   3. server requests for opening 100,000 rows with three look-up calculated fields and reading
//      the first 30 records (goal 1 + 3 × 30)
//   4. opening a session on that file, whose tables are checked first (PRAGMA quick_check of each
//      table the window reads before it shows), and that check alone (goal: the check <= 0.25 s)
//
//   5. rows by column and type: the list's open time and peak memory at 100,000 and 1,000,000
//      rows against a plain typed-column loop and the engine's floor (TypedColumnsBench.h)
//
//   bench_dataset [--postgres] [--columns] [rounds]
//                                        all figures; --postgres: the 5th on PostgreSQL too (the
//                                        ZENTRA_TEST_PG* cluster, see bench/dataset/run);
//                                        --columns: the 5th alone; rounds: its runs (5)
//   bench_dataset --peak dataset|bare F  (internal) one load of database F in this fresh process;
//                                        prints the peak resident memory it added, in KiB
//   bench_dataset --peak-columns E S N   (internal) the same for the 5th figure
#include "AppServer.h"
#include "DtmGnLibre.h"
#include "Passwords.h"
#include "SClientDataSet.h"
#include "SDCOMConnection.h"
#include "Schema.h"
#include "SqliteDriver.h"
#include "TypedColumnsBench.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>
#include "../common/BenchTable.h"
#include "../common/PeakMemory.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace zentra;

namespace {

constexpr int kRows = 100000;
const QString kUser = QStringLiteral("BENCH");
const QString kPassword = QStringLiteral("bench-only");

const char* kSelect =
    "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, "
    "COD_REGI, VAL_ANTI, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, CAS_CONT, ADJ_GUID, PAG_MENS FROM "
    "NM_ANTCE";

struct AdvanceRow {
    QString actUsua;
    QDateTime actHora;
    QString actEsta;
    int codEmpr;
    int rmtAnti;
    QDateTime fecLiqu;
    int anoLiqu;
    double codEmpl;
    QString nroCont;
    int codProt, codRegi;
    double valAnti;
    QString tipAnti, proCesa, estAnti, obsErva;
    double totAnti, cesCons;
    int casCont;
    QString adjGuid, pagMens;
};

double Seconds(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Peak resident memory that one load of a side adds, in a fresh process of this program, so that
// no side reuses memory another run freed. -1 when the child fails.
long PeakKiB(const char* side, const QString& file)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), QString::fromLatin1(side), file});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const long kib = child.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? kib : -1;
}

// 'yyyy-MM-dd HH:mm:ss.zzz' read digit by digit into the stored date and time without a zone,
// as the drivers read it: the cheapest honest conversion.
QDateTime SqlDate(const unsigned char* t)
{
    if (!t) return QDateTime();
    auto num = [t](int at, int len) {
        int v = 0;
        for (int i = 0; i < len; ++i) v = v * 10 + (t[at + i] - '0');
        return v;
    };
    return QDateTime(QDate(num(0, 4), num(5, 2), num(8, 2)), QTime(num(11, 2), num(14, 2), num(17, 2), num(20, 3)),
                     Qt::UTC);
}

QString Text(sqlite3_stmt* st, int col)
{
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, col)) : QString();
}

// The plain side as a program that keeps its connection and its prepared statement, as the
// dataset side keeps its connection and the server its prepared statements: nothing of the
// opening is repeated in a timed run.
class BareReader {
public:
    explicit BareReader(const QString& file)
    {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareReader()
    {
        for (auto& [sql, st] : m_statements) sqlite3_finalize(st);
        sqlite3_close(m_db);
    }
    std::vector<AdvanceRow> Read(const QByteArray& sql)
    {
        sqlite3_stmt*& st = m_statements[sql];
        if (!st) sqlite3_prepare_v3(m_db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        std::vector<AdvanceRow> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            AdvanceRow r;
            r.actUsua = Text(st, 0);
            r.actHora = SqlDate(sqlite3_column_text(st, 1));
            r.actEsta = Text(st, 2);
            r.codEmpr = sqlite3_column_int(st, 3);
            r.rmtAnti = sqlite3_column_int(st, 4);
            r.fecLiqu = SqlDate(sqlite3_column_text(st, 5));
            r.anoLiqu = sqlite3_column_int(st, 6);
            r.codEmpl = sqlite3_column_double(st, 7);
            r.nroCont = Text(st, 8);
            r.codProt = sqlite3_column_int(st, 9);
            r.codRegi = sqlite3_column_int(st, 10);
            r.valAnti = sqlite3_column_double(st, 11);
            r.tipAnti = Text(st, 12);
            r.proCesa = Text(st, 13);
            r.estAnti = Text(st, 14);
            r.obsErva = Text(st, 15);
            r.totAnti = sqlite3_column_double(st, 16);
            r.cesCons = sqlite3_column_double(st, 17);
            r.casCont = sqlite3_column_int(st, 18);
            r.adjGuid = Text(st, 19);
            r.pagMens = Text(st, 20);
            rows.push_back(std::move(r));
        }
        // Reset as the driver resets: a statement left stepping keeps a read transaction open.
        sqlite3_reset(st);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
    std::map<QByteArray, sqlite3_stmt*> m_statements;
};

// The statement of the first `rows` advances (all of them: kRows). A limit, not a condition, so the
// smaller size reads the table as the larger does and stops early instead of filtering every row.
QByteArray SelectFirst(int rows)
{
    return QByteArray(kSelect) + (rows < kRows ? " LIMIT " + QByteArray::number(rows) : QByteArray());
}

void Populate(const QString& file, const QString& password)
{
    SqliteDriver driver(file, SqliteDriver::OpenMode::CreateNew, 5000);
    ApplySchema(driver);
    driver.Begin();
    driver.Run(ParsedSql(QStringLiteral(
                   "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, CLA_USUA) VALUES (:u, 'BENCH', 'AD', :h)")),
               {kUser, HashPassword(password, HashStrength::Minimal)}, nullptr);
    const ParsedSql insert(QStringLiteral(
        "INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, "
        "NRO_CONT, "
        "COD_PROT, COD_REGI, VAL_ANTI, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, PAG_MENS) VALUES "
        "(:u, :h, 'A', 1, :r, :f, 2026, :e, :c, 10, 0, :v, 'A', 'N', 'N', :o, :t, 1000000, 'N')"));
    const QDateTime now(QDate(2026, 12, 22), QTime(9, 15, 30, 125));
    for (int i = 1; i <= kRows; ++i) {
        driver.Run(insert,
                   {QStringLiteral("ADMIN   "), now, i, now.addDays(-(i % 300)), double(1000000 + i % 5000),
                    QStringLiteral("C-%1").arg(i % 5000), 1000.0 * (i % 700),
                    QStringLiteral(" DESCRIPCION PARA ANTICIPOS/REMANENTES").leftJustified(100), 150000.5},
                   nullptr);
    }
    for (int e = 0; e < 5000; ++e)
        driver.Run(
            ParsedSql(QStringLiteral(
                "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1, :e, 'NOMBRE', 'APELLIDO')")),
            {double(1000000 + e)}, nullptr);
    driver.Run(ParsedSql(QStringLiteral(
                   "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (1, 10, 'ANTICIPO', 'A')")),
               {}, nullptr);
    driver.Run(ParsedSql(QStringLiteral("INSERT INTO NM_PACES (COD_EMPR, PRO_ANTI) VALUES (1, 10)")), {}, nullptr);
    driver.Commit();
}

}  // namespace

void AddAdvanceFields(SClientDataSet* ds)
{
    struct F { const char* name; FieldType type; int size; };
    const F fields[] = {{"ACT_USUA", FieldType::String, 8},    {"ACT_HORA", FieldType::DateTime, 0},
                        {"ACT_ESTA", FieldType::FixedChar, 1}, {"COD_EMPR", FieldType::SmallInt, 0},
                        {"RMT_ANTI", FieldType::Integer, 0},   {"FEC_LIQU", FieldType::DateTime, 0},
                        {"ANO_LIQU", FieldType::SmallInt, 0},  {"COD_EMPL", FieldType::Float, 0},
                        {"NRO_CONT", FieldType::String, 12},   {"COD_PROT", FieldType::SmallInt, 0},
                        {"COD_REGI", FieldType::Integer, 0},   {"VAL_ANTI", FieldType::Float, 0},
                        {"TOT_ANTI", FieldType::Float, 0},     {"CES_CONS", FieldType::Float, 0},
                        {"TIP_ANTI", FieldType::FixedChar, 1}, {"PRO_CESA", FieldType::FixedChar, 1},
                        {"EST_ANTI", FieldType::FixedChar, 1}, {"OBS_ERVA", FieldType::FixedChar, 100},
                        {"CAS_CONT", FieldType::Integer, 0},   {"ADJ_GUID", FieldType::String, 36},
                        {"PAG_MENS", FieldType::String, 1}};
    for (const F& f : fields) new SField(ds, QString::fromLatin1(f.name), f.type, f.size);
}

namespace {

void Connect(SDCOMConnection& connection, const QString& file)
{
    ServerConfig config;
    config.engine = QStringLiteral("SQLITE");
    config.database = file;
    config.user = kUser;
    config.password = kPassword;
    connection.SetAppServer(std::shared_ptr<IAppServer>(ConnectAppServer(config)));
}

void OpenDataSet(SDCOMConnection& connection, int count = kRows)
{
    SClientDataSet ds;
    ds.setObjectName(QStringLiteral("QryNmAntce"));
    ds.SetRemoteServer(&connection);
    ds.SetProviderName(QStringLiteral("DtsPNmAntce"));
    AddAdvanceFields(&ds);
    ds.SQL().Add(QString::fromLatin1(SelectFirst(count)));
    ds.Open();
    if (ds.RecordCount() != count) std::fprintf(stderr, "unexpected count %d\n", ds.RecordCount());
}

void OpenBare(BareReader& bare, int count = kRows)
{
    const auto rows = bare.Read(SelectFirst(count));
    if (rows.size() != std::size_t(count)) std::fprintf(stderr, "unexpected bare count\n");
}

// The child of PeakKiB: connected first (the dataset side), then one load.
int PeakOfOneLoad(const QByteArray& side, const QString& file)
{
    SDCOMConnection connection;
    std::unique_ptr<BareReader> bare;
    if (side == "dataset") Connect(connection, file);
    else if (side == "bare") bare = std::make_unique<BareReader>(file);
    else return 2;
    const long before = bench::PeakResidentKiB();
    if (side == "dataset") OpenDataSet(connection);
    else OpenBare(*bare);
    std::printf("%ld\n", bench::PeakResidentKiB() - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--peak") return PeakOfOneLoad(argv[2], QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && QByteArray(argv[1]) == "--peak-columns") return typedcolumns::PeakChild(argv[2], argv[3], argv[4]);
    typedcolumns::Options columns;
    bool columnsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--postgres") columns.postgres = true;
        else if (QByteArray(argv[i]) == "--columns") columnsOnly = true;
        else columns.rounds = std::max(1, std::atoi(argv[i]));
    }
    if (columnsOnly) return typedcolumns::Run(columns) ? 0 : 1;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    std::printf("preparing %d advance rows (TZ %s)...\n", kRows,
                qEnvironmentVariableIsSet("TZ") ? qgetenv("TZ").constData() : "unset");
    Populate(file, kPassword);
    SDCOMConnection connection;
    Connect(connection, file);

    // ---- 1. open 10,000 and 100,000 rows
    BareReader bare(file);
    bench::Table table("Dataset layer against the bare SQLite C API");
    bench::Growth growth("opening the list, time per row", "us");
    double firstOpen[2] = {0, 0};
    for (int count : {kRows / 10, kRows}) {
        auto openDataSet = [&] { OpenDataSet(connection, count); };
        auto openBare = [&] { OpenBare(bare, count); };
        openBare();
        openDataSet();
        std::vector<double> tBare, tData;
        for (int i = 0; i < 5; ++i) {
            tBare.push_back(Seconds(openBare));
            tData.push_back(Seconds(openDataSet));
        }
        const std::string n = QLocale(QLocale::English).toString(count).toStdString();
        table.Add("1. open " + n + " rows, both sides keeping connection and statement", "s", Median(tData),
                  Median(tBare), count == kRows ? bench::Goal::RatioAtMost(1.5) : bench::Goal::None());
        if (count == kRows) {
            growth.Add("dataset", kRows / 10, firstOpen[0] * 1e6, kRows, Median(tData) * 1e6);
            growth.Add("bare C API", kRows / 10, firstOpen[1] * 1e6, kRows, Median(tBare) * 1e6);
        } else {
            firstOpen[0] = Median(tData);
            firstOpen[1] = Median(tBare);
        }
    }
    const long mBare = PeakKiB("bare", file), mData = PeakKiB("dataset", file);
    table.Add("1. peak memory of opening 100,000 rows, each in a fresh process", "KiB", double(mData), double(mBare),
              bench::Goal::RatioAtMost(2.0));

    // ---- 2. one scratch look-up
    constexpr int kLookups = 20000;
    SClientDataSet scratch;
    scratch.setObjectName(QStringLiteral("QryTemporal"));
    scratch.SetRemoteServer(&connection);
    scratch.SetProviderName(QStringLiteral("DtsPTemporal"));
    double sink = 0;
    auto lookups = [&] {
        for (int i = 0; i < kLookups; ++i) {
            scratch.Close();
            scratch.SQL().Clear();
            scratch.SQL().Add(QStringLiteral("SELECT VAL_ANTI FROM NM_ANTCE"));
            scratch.SQL().Add(QStringLiteral("WHERE COD_EMPR = :COD_EMPR"));
            scratch.SQL().Add(QStringLiteral("  AND RMT_ANTI = :RMT_ANTI"));
            scratch.ParamByName(QStringLiteral("COD_EMPR")).SetAsInteger(1);
            scratch.ParamByName(QStringLiteral("RMT_ANTI")).SetAsInteger(1 + i % kRows);
            scratch.Open();
            sink += scratch.FieldByName(QStringLiteral("VAL_ANTI"))->AsFloat();
        }
    };
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT VAL_ANTI FROM NM_ANTCE\r\nWHERE COD_EMPR = ?1\r\n  AND RMT_ANTI = ?2\r\n", -1, &st,
                       nullptr);
    // Reset after each read, as the driver does: a statement left stepping keeps a read
    // transaction open, which would spare the dataset side's reads their locking.
    auto bareLookups = [&] {
        for (int i = 0; i < kLookups; ++i) {
            sqlite3_bind_int(st, 1, 1);
            sqlite3_bind_int(st, 2, 1 + i % kRows);
            if (sqlite3_step(st) == SQLITE_ROW) sink += sqlite3_column_double(st, 0);
            sqlite3_reset(st);
        }
    };
    lookups();
    bareLookups();
    std::vector<double> l0, l1;
    for (int i = 0; i < 5; ++i) {
        l1.push_back(Seconds(lookups));
        l0.push_back(Seconds(bareLookups));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    const double per1 = Median(l1) / kLookups * 1e6, per0 = Median(l0) / kLookups * 1e6;
    table.Add("2. scratch look-up vs a reused prepared statement", "us", per1, per0, bench::Goal::RatioAtMost(2.0));

    // ---- 3. requests for a list with three look-up calculated fields
    SClientDataSet list, emple, proto, paces;
    for (auto [ds, name, provider] :
         {std::tuple{&list, "QryNmAntce", "DtsPNmAntce"}, std::tuple{&emple, "QrEmple", "DtsPEmple"},
          std::tuple{&proto, "QrProto", "DtsPProto"}, std::tuple{&paces, "QryTemporal", "DtsPTemporal"}}) {
        ds->setObjectName(QString::fromLatin1(name));
        ds->SetRemoteServer(&connection);
        ds->SetProviderName(QString::fromLatin1(provider));
    }
    AddAdvanceFields(&list);
    auto* name = new SField(&list, QStringLiteral("dtfNmbEmple"), FieldType::String, 120, FieldKind::Calculated);
    auto* protoName = new SField(&list, QStringLiteral("DtfNmbProto"), FieldType::String, 40, FieldKind::Calculated);
    auto* prototype =
        new SField(&list, QStringLiteral("DtfProtoAnticipo"), FieldType::Integer, 0, FieldKind::Calculated);
    list.SQL().Add(QString::fromLatin1(kSelect));
    emple.SQL().Add(
        QStringLiteral("select nom_empl, ape_empl from bi_emple where cod_empr = :CODEMPR and cod_empl = :CODEMPL"));
    proto.SQL().Add(QStringLiteral("select nom_prot from nm_tprot where cod_empr = :CODEMPR and cod_prot = :CODPROT"));
    paces.SQL().Add(QStringLiteral("select pro_anti from nm_paces where cod_empr = :CODEMPR and pro_anti = :CODPROT"));
    list.OnCalcFields = [&](SClientDataSet* ds) {
        DtmGnLibre.ReConsultar(&emple, {1, ds->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat()}, 1);
        name->SetAsString(emple.FieldByName(QStringLiteral("nom_empl"))->AsString() + QLatin1Char(' ') +
                          emple.FieldByName(QStringLiteral("ape_empl"))->AsString());
        DtmGnLibre.ReConsultar(&proto, {1, ds->FieldByName(QStringLiteral("COD_PROT"))->AsInteger()}, 1);
        protoName->SetAsString(proto.FieldByName(QStringLiteral("nom_prot"))->AsString());
        DtmGnLibre.ReConsultar(&paces, {1, ds->FieldByName(QStringLiteral("COD_PROT"))->AsInteger()}, 1);
        prototype->SetAsInteger(paces.FieldByName(QStringLiteral("pro_anti"))->AsInteger());
    };
    IAppServer* server = connection.AppServer();
    const qint64 before = server->RequestCount();
    list.Open();
    for (int i = 1; i < 30; ++i) list.Next();
    const qint64 requests = server->RequestCount() - before;
    table.Add("3. requests: open 100,000 rows, 3 look-up fields, read 30 (no baseline)", "req", double(requests), -1,
              bench::Goal::Equal(1 + 3 * 30));

    // ---- 4. the file checked when a session opens it
    auto session = [&] {
        SDCOMConnection fresh;
        Connect(fresh, file);
    };
    auto check = [&] {
        sqlite3* checked = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &checked, SQLITE_OPEN_READONLY, nullptr);
        // As the driver does: the history tables, read one advance at a time, are left out.
        sqlite3_exec(checked,
                     "SELECT quick_check FROM sqlite_master, pragma_quick_check(name) WHERE type = 'table' AND "
                     "lower(name) NOT IN ('nm_aneve', 'nm_ancam', 'nm_ansop', 'nm_antde')",
                     nullptr, nullptr, nullptr);
        sqlite3_close(checked);
    };
    std::vector<double> c0, c1;
    for (int i = 0; i < 5; ++i) {
        c1.push_back(Seconds(session));
        c0.push_back(Seconds(check));
    }
    table.Add("4. opening a session vs checking the tables it reads first, of "
                  + std::to_string(QFileInfo(file).size() / 1024) + " KiB",
              "s", Median(c1), Median(c0));
    table.Add("4. checking the tables alone (no baseline)", "s", Median(c0), -1, bench::Goal::AtMost(0.25));
    table.Print();
    growth.Print();
    if (!typedcolumns::Run(columns)) return 1;
    return sink < 0 ? 1 : 0;
}
