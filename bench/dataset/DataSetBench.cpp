// Figures of the dataset layer against the bare SQLite C API, printed beside their goals:
//   1. open 100,000 advance-shaped rows: time and peak memory vs plain structs (goal ≤1.5×, ≤2×);
//      the goal holds with TZ unset, where every local-time date would ask /etc/localtime
//   2. one scratch look-up (close, statement, parameters, open, read) vs a reused prepared
//      statement, reset after each read as the driver does (goal ≤2×)
//   3. server requests for opening 100,000 rows with three look-up calculated fields and reading
//      the first 30 records (goal 1 + 3 × 30)
//   4. opening a session on that file, whose every page is checked first (PRAGMA quick_check), and
//      the check alone (goal: the check <= 0.25 s)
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
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zentra;

namespace {

constexpr int kRows = 100000;
const QString kUser = QStringLiteral("BENCH");
const QString kPassword = QStringLiteral("bench-only");

const char* kSelect =
    "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, NRO_CONT, COD_PROT, "
    "COD_REGI, VAL_ANTI, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, CAS_CONT, ADJ_GUID, PAG_MENS FROM NM_ANTCE";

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

// The peak resident memory of this process's own memory, in KiB. Not ru_maxrss: Linux carries
// that over an exec from the process that forked, so a child started by a big parent reports
// the parent's peak.
long PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Peak resident memory that one load of a side adds, in a fresh process of this program, so that
// no side reuses memory another run freed. -1 when the child fails.
long PeakKiB(const char* side, const QString& file)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), QString::fromLatin1(side), file});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return -1;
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
    return QDateTime(QDate(num(0, 4), num(5, 2), num(8, 2)), QTime(num(11, 2), num(14, 2), num(17, 2), num(20, 3)), Qt::UTC);
}

QString Text(sqlite3_stmt* st, int col)
{
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, col)) : QString();
}

std::vector<AdvanceRow> ReadBare(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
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
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

void Populate(const QString& file, const QString& password)
{
    SqliteDriver driver(file, SqliteDriver::OpenMode::CreateNew, 5000);
    ApplySchema(driver);
    driver.Begin();
    driver.Run(ParsedSql(QStringLiteral("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, CLA_USUA) VALUES (:u, 'BENCH', 'AD', :h)")),
               {kUser, HashPassword(password, HashStrength::Minimal)}, nullptr);
    const ParsedSql insert(QStringLiteral(
        "INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, NRO_CONT, "
        "COD_PROT, COD_REGI, VAL_ANTI, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, TOT_ANTI, CES_CONS, PAG_MENS) VALUES "
        "(:u, :h, 'A', 1, :r, :f, 2026, :e, :c, 10, 0, :v, 'A', 'N', 'N', :o, :t, 1000000, 'N')"));
    const QDateTime now(QDate(2026, 12, 22), QTime(9, 15, 30, 125));
    for (int i = 1; i <= kRows; ++i) {
        driver.Run(insert, {QStringLiteral("ADMIN   "), now, i, now.addDays(-(i % 300)), double(1000000 + i % 5000),
                            QStringLiteral("C-%1").arg(i % 5000), 1000.0 * (i % 700), QStringLiteral(" DESCRIPCION PARA ANTICIPOS/REMANENTES").leftJustified(100),
                            150000.5}, nullptr);
    }
    for (int e = 0; e < 5000; ++e)
        driver.Run(ParsedSql(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) VALUES (1, :e, 'NOMBRE', 'APELLIDO')")),
                   {double(1000000 + e)}, nullptr);
    driver.Run(ParsedSql(QStringLiteral("INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (1, 10, 'ANTICIPO', 'A')")), {}, nullptr);
    driver.Run(ParsedSql(QStringLiteral("INSERT INTO NM_PACES (COD_EMPR, PRO_ANTI) VALUES (1, 10)")), {}, nullptr);
    driver.Commit();
}

void AddAdvanceFields(SClientDataSet* ds)
{
    struct F { const char* name; FieldType type; int size; };
    const F fields[] = {{"ACT_USUA", FieldType::String, 8}, {"ACT_HORA", FieldType::DateTime, 0}, {"ACT_ESTA", FieldType::FixedChar, 1},
                        {"COD_EMPR", FieldType::SmallInt, 0}, {"RMT_ANTI", FieldType::Integer, 0}, {"FEC_LIQU", FieldType::DateTime, 0},
                        {"ANO_LIQU", FieldType::SmallInt, 0}, {"COD_EMPL", FieldType::Float, 0}, {"NRO_CONT", FieldType::String, 12},
                        {"COD_PROT", FieldType::SmallInt, 0}, {"COD_REGI", FieldType::Integer, 0}, {"VAL_ANTI", FieldType::Float, 0},
                        {"TOT_ANTI", FieldType::Float, 0}, {"CES_CONS", FieldType::Float, 0}, {"TIP_ANTI", FieldType::FixedChar, 1},
                        {"PRO_CESA", FieldType::FixedChar, 1}, {"EST_ANTI", FieldType::FixedChar, 1}, {"OBS_ERVA", FieldType::FixedChar, 100},
                        {"CAS_CONT", FieldType::Integer, 0}, {"ADJ_GUID", FieldType::String, 36}, {"PAG_MENS", FieldType::String, 1}};
    for (const F& f : fields) new SField(ds, QString::fromLatin1(f.name), f.type, f.size);
}

void Connect(SDCOMConnection& connection, const QString& file)
{
    ServerConfig config;
    config.engine = QStringLiteral("SQLITE");
    config.database = file;
    config.user = kUser;
    config.password = kPassword;
    connection.SetAppServer(std::shared_ptr<IAppServer>(ConnectAppServer(config)));
}

void OpenDataSet(SDCOMConnection& connection)
{
    SClientDataSet ds;
    ds.setObjectName(QStringLiteral("QryNmAntce"));
    ds.SetRemoteServer(&connection);
    ds.SetProviderName(QStringLiteral("DtsPNmAntce"));
    AddAdvanceFields(&ds);
    ds.SQL().Add(QString::fromLatin1(kSelect));
    ds.Open();
    if (ds.RecordCount() != kRows) std::fprintf(stderr, "unexpected count %d\n", ds.RecordCount());
}

void OpenBare(const QString& file)
{
    const auto rows = ReadBare(file);
    if (rows.size() != std::size_t(kRows)) std::fprintf(stderr, "unexpected bare count\n");
}

// The child of PeakKiB: connected first (the dataset side), then one load.
int PeakOfOneLoad(const QByteArray& side, const QString& file)
{
    SDCOMConnection connection;
    if (side == "dataset") Connect(connection, file);
    else if (side != "bare") return 2;
    const long before = PeakResidentKiB();
    if (side == "dataset") OpenDataSet(connection);
    else OpenBare(file);
    std::printf("%ld\n", PeakResidentKiB() - before);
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
    std::printf("preparing %d advance rows (TZ %s)...\n", kRows, qEnvironmentVariableIsSet("TZ") ? qgetenv("TZ").constData() : "unset");
    Populate(file, kPassword);
    SDCOMConnection connection;
    Connect(connection, file);

    // ---- 1. open 100,000 rows
    auto openDataSet = [&] { OpenDataSet(connection); };
    auto openBare = [&] { OpenBare(file); };
    openBare();
    openDataSet();
    std::vector<double> tBare, tData;
    for (int i = 0; i < 5; ++i) {
        tBare.push_back(Seconds(openBare));
        tData.push_back(Seconds(openDataSet));
    }
    const long mBare = PeakKiB("bare", file), mData = PeakKiB("dataset", file);
    const double t1 = Median(tData), t0 = Median(tBare);
    std::printf("1. open %d rows: dataset %.3f s, bare C API %.3f s, ratio %.2f (goal <= 1.50)\n", kRows, t1, t0, t1 / t0);
    std::printf("   peak memory, each in a fresh process: dataset %ld KiB, bare structs %ld KiB, ratio %.2f (goal <= 2.00)\n",
                mData, mBare, mBare > 0 ? double(mData) / double(mBare) : 0.0);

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
    sqlite3_prepare_v2(db, "SELECT VAL_ANTI FROM NM_ANTCE\r\nWHERE COD_EMPR = ?1\r\n  AND RMT_ANTI = ?2\r\n", -1, &st, nullptr);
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
    std::printf("2. scratch look-up: dataset %.2f us, reused prepared statement %.2f us, ratio %.2f (goal <= 2.00)\n", per1, per0, per1 / per0);

    // ---- 3. requests for a list with three look-up calculated fields
    SClientDataSet list, emple, proto, paces;
    for (auto [ds, name, provider] : {std::tuple{&list, "QryNmAntce", "DtsPNmAntce"}, std::tuple{&emple, "QrEmple", "DtsPEmple"},
                                      std::tuple{&proto, "QrProto", "DtsPProto"}, std::tuple{&paces, "QryTemporal", "DtsPTemporal"}}) {
        ds->setObjectName(QString::fromLatin1(name));
        ds->SetRemoteServer(&connection);
        ds->SetProviderName(QString::fromLatin1(provider));
    }
    AddAdvanceFields(&list);
    auto* name = new SField(&list, QStringLiteral("dtfNmbEmple"), FieldType::String, 120, FieldKind::Calculated);
    auto* protoName = new SField(&list, QStringLiteral("DtfNmbProto"), FieldType::String, 40, FieldKind::Calculated);
    auto* prototype = new SField(&list, QStringLiteral("DtfProtoAnticipo"), FieldType::Integer, 0, FieldKind::Calculated);
    list.SQL().Add(QString::fromLatin1(kSelect));
    emple.SQL().Add(QStringLiteral("select nom_empl, ape_empl from bi_emple where cod_empr = :CODEMPR and cod_empl = :CODEMPL"));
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
    std::printf("3. requests to open %d rows with 3 look-up calculated fields and read 30 records: %lld (goal %d = 1 + 3 x 30)\n",
                kRows, static_cast<long long>(requests), 1 + 3 * 30);

    // ---- 4. the file checked when a session opens it
    auto session = [&] {
        SDCOMConnection fresh;
        Connect(fresh, file);
    };
    auto check = [&] {
        sqlite3* checked = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &checked, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(checked, "PRAGMA quick_check", nullptr, nullptr, nullptr);
        sqlite3_close(checked);
    };
    std::vector<double> c0, c1;
    for (int i = 0; i < 5; ++i) {
        c1.push_back(Seconds(session));
        c0.push_back(Seconds(check));
    }
    std::printf("4. opening a session on %d advances (%lld KiB): %.3f s, of which checking every page %.3f s (goal <= 0.250)\n",
                kRows, static_cast<long long>(QFileInfo(file).size() / 1024), Median(c1), Median(c0));
    if (!typedcolumns::Run(columns)) return 1;
    return sink < 0 ? 1 : 0;
}
