// Figures of the report engine, printed beside their goals: the advance report over N advances with
// three concept lines each, prepared and exported to PDF, against a bare QPdfWriter loop that
// draws the same texts at the same places.
//   1. time and pages per second (goal: the engine takes at most 2x the bare loop)
//   2. peak memory for 1,000 and 10,000 advances (goal: what the engine keeps beyond the bare
//      loop grows no more than the prepared pages it holds)
// Each side runs in a fresh process (fork before any Qt object exists), so neither inherits the
// other's heap. Data come from memory on both sides: the figures are the engine's, not SQL's.
//   bench_report [--advances N]   (default: 1,000 and 10,000)
#include "FormatSettings.h"
#include "IReportDataSource.h"
#include "ReportPdfExporter.h"
#include "TfrxReport.h"
#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace zentra;

namespace {

constexpr int kLines = 3;

struct Advance {
    double empleado;
    QString nombre, contrato;
    double consolidado, valor;
    int ano;
    QDateTime fecha;
    QString mensual;
    int rmt;
};

struct Line {
    int concepto;
    QString nombre;
    double valor;
};

struct Data {
    QString empresa = QStringLiteral("EMPRESA DE PRUEBA S.A."), nit = QStringLiteral("900123456-7"), logo;
    std::vector<Advance> advances;
    std::vector<std::vector<Line>> lines;
};

Data MakeData(int count)
{
    Data d;
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    d.logo = QString::fromLatin1(png.toBase64());
    const QString conceptos[] = {QStringLiteral("ANTICIPO CESANTIAS"), QStringLiteral("RETENCION FUENTE"), QStringLiteral("AJUSTE AL PESO")};
    for (int i = 0; i < count; ++i) {
        d.advances.push_back({1000.0 + i, QStringLiteral("EMPLEADO NUMERO %1 DE PRUEBA").arg(i), QStringLiteral("C-%1").arg(i % 7),
                              1000000 + 10.5 * i, 100000 + 3.25 * i, 2024, QDateTime(QDate(2024, 1 + i % 12, 1 + i % 28), QTime(0, 0)),
                              QStringLiteral("N"), i + 1});
        std::vector<Line> l;
        for (int k = 0; k < kLines; ++k) l.push_back({120 + k, conceptos[k], 1000.5 * (k + 1) + i});
        d.lines.push_back(std::move(l));
    }
    return d;
}

QString Amount(double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }
QString Date(const QDateTime& t) { return t.toString(FormatSettings().ShortDateFormat); }

// --- the engine's side: the report's datasets over the data in memory
class AdvancesSource : public IReportDataSource {
public:
    explicit AdvancesSource(const Data& d) : m_d(d) {}
    std::function<void(int)> afterScroll;
    void First() override { Move(0); }
    void Next() override { Move(m_row + 1); }
    bool Eof() const override { return m_eof; }
    bool KnowsFields() const override { return true; }
    bool HasField(const QString& f) const override
    {
        static const QStringList names = {QStringLiteral("COD_EMPL"), QStringLiteral("dtfNmbEmple"), QStringLiteral("NRO_CONT"),
                                          QStringLiteral("CES_CONS"), QStringLiteral("VAL_ANTI"), QStringLiteral("ANO_LIQU"),
                                          QStringLiteral("FEC_LIQU"), QStringLiteral("PAG_MENS")};
        return names.contains(f, Qt::CaseInsensitive);
    }
    QVariant Value(const QString& f) const override
    {
        const Advance& a = m_d.advances[static_cast<size_t>(m_row)];
        if (f == QLatin1String("VAL_ANTI")) return a.valor;
        if (f == QLatin1String("CES_CONS")) return a.consolidado;
        return DisplayText(f);
    }
    QString DisplayText(const QString& f) const override
    {
        const Advance& a = m_d.advances[static_cast<size_t>(m_row)];
        if (f == QLatin1String("COD_EMPL")) return FormatGeneral(a.empleado);
        if (f == QLatin1String("dtfNmbEmple")) return a.nombre;
        if (f == QLatin1String("NRO_CONT")) return a.contrato;
        if (f == QLatin1String("CES_CONS")) return Amount(a.consolidado);
        if (f == QLatin1String("VAL_ANTI")) return Amount(a.valor);
        if (f == QLatin1String("ANO_LIQU")) return QString::number(a.ano);
        if (f == QLatin1String("FEC_LIQU")) return Date(a.fecha);
        if (f == QLatin1String("PAG_MENS")) return a.mensual;
        return QString();
    }
    QString FormatSum(const QString&, double sum) const override { return Amount(sum); }

private:
    void Move(int row)
    {
        m_eof = row >= static_cast<int>(m_d.advances.size());
        if (m_eof) return;
        m_row = row;
        if (afterScroll) afterScroll(row);
    }
    const Data& m_d;
    int m_row = 0;
    bool m_eof = true;
};

class LinesSource : public IReportDataSource {
public:
    explicit LinesSource(const Data& d) : m_d(d) {}
    void Open(int advance) { m_lines = &m_d.lines[static_cast<size_t>(advance)]; m_advance = advance; }
    void First() override { m_row = 0; }
    void Next() override { ++m_row; }
    bool Eof() const override { return !m_lines || m_row >= static_cast<int>(m_lines->size()); }
    bool KnowsFields() const override { return true; }
    bool HasField(const QString& f) const override
    {
        static const QStringList names = {QStringLiteral("RMT_ANTI"), QStringLiteral("COD_CONC"), QStringLiteral("DtfNmbConce"),
                                          QStringLiteral("VAL_CONC")};
        return names.contains(f, Qt::CaseInsensitive);
    }
    QVariant Value(const QString& f) const override
    {
        if (f == QLatin1String("RMT_ANTI")) return m_d.advances[static_cast<size_t>(m_advance)].rmt;
        if (f == QLatin1String("VAL_CONC")) return Current().valor;
        return DisplayText(f);
    }
    QString DisplayText(const QString& f) const override
    {
        if (f == QLatin1String("COD_CONC")) return QString::number(Current().concepto);
        if (f == QLatin1String("DtfNmbConce")) return Current().nombre;
        if (f == QLatin1String("VAL_CONC")) return Amount(Current().valor);
        return QString::number(m_d.advances[static_cast<size_t>(m_advance)].rmt);
    }
    QString FormatSum(const QString&, double sum) const override { return Amount(sum); }

private:
    const Line& Current() const { return (*m_lines)[static_cast<size_t>(m_row)]; }
    const Data& m_d;
    const std::vector<Line>* m_lines = nullptr;
    int m_advance = 0, m_row = 0;
};

class CompanySource : public IReportDataSource {
public:
    explicit CompanySource(const Data& d) : m_d(d) {}
    void First() override { m_eof = false; }
    void Next() override { m_eof = true; }
    bool Eof() const override { return m_eof; }
    bool KnowsFields() const override { return true; }
    bool HasField(const QString& f) const override
    {
        static const QStringList names = {QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"), QStringLiteral("BMP_REPO")};
        return names.contains(f, Qt::CaseInsensitive);
    }
    QVariant Value(const QString& f) const override { return f == QLatin1String("BMP_REPO") ? QVariant(m_d.logo) : QVariant(DisplayText(f)); }
    QString DisplayText(const QString& f) const override { return f == QLatin1String("NOM_EMPR") ? m_d.empresa : m_d.nit; }
    QString FormatSum(const QString&, double sum) const override { return QVariant(sum).toString(); }

private:
    const Data& m_d;
    bool m_eof = true;
};

struct Figures {
    double seconds = 0, layoutSeconds = 0;
    int pages = 0;
    long baseKb = 0, peakKb = 0;
    double documentMb = 0;
    double fileMb = 0;
};

long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

Figures RunEngine(const Data& d, const QString& pdf)
{
    Figures f;
    AdvancesSource advances(d);
    LinesSource lines(d);
    CompanySource company(d);
    advances.afterScroll = [&lines](int row) { lines.Open(row); };
    TfrxReport report(nullptr, QStringLiteral("frxReporte"));
    report.LoadFromResource(QStringLiteral(":/report/frxReporte.xml"));
    report.SetDataSet(QStringLiteral("QryGnEmpre"), &company);
    report.SetDataSet(QStringLiteral("QryNmAntce"), &advances);
    report.SetDataSet(QStringLiteral("QryNmDAntc"), &lines);
    report.OnGetValue = [](const QString& name, QVariant& value) {
        if (name == QLatin1String("gStNomProg")) value = QStringLiteral("ZNmAntce");
        if (name == QLatin1String("gStCodUsua")) value = QStringLiteral("BENCH");
    };
    f.baseKb = PeakKb();
    const auto t0 = std::chrono::steady_clock::now();
    report.PrepareReport();
    f.layoutSeconds = Since(t0);
    report.ExportToPdf(pdf);
    f.seconds = Since(t0);
    f.pages = report.PreparedPages().PageCount();
    f.documentMb = report.PreparedPages().ApproximateBytes() / 1048576.0;
    return f;
}

// --- the bare side: the same texts at the same places, straight onto the writer
class Bare {
public:
    Bare(const Data& d, QPdfWriter& w, QPainter& p) : m_d(d), m_writer(w), m_p(p)
    {
        const auto font = [](double pt, bool bold, bool italic) {
            QFont f(QStringLiteral("Liberation Sans"));
            f.setPointSizeF(pt);
            f.setBold(bold);
            f.setItalic(italic);
            f.setHintingPreference(QFont::PreferNoHinting);
            return f;
        };
        m_title = font(9.75, true, false);
        m_bold = font(8.25, true, false);
        m_small = font(6, true, false);
        m_regular = font(8.25, false, false);
        m_italic = font(8.25, false, true);
        QImage logo;
        logo.loadFromData(QByteArray::fromBase64(d.logo.toLatin1()));
        m_logo = logo;
    }

    int Run()
    {
        StartPage();
        for (size_t i = 0; i < m_d.advances.size(); ++i) {
            const Advance& a = m_d.advances[i];
            Room(6);
            Text(m_regular, 0, 0, 20, 6, Qt::AlignLeft | Qt::AlignVCenter, FormatGeneral(a.empleado));
            Text(m_regular, 20, 0, 60, 6, Qt::AlignLeft | Qt::AlignVCenter, a.nombre);
            Text(m_regular, 80, 0, 20, 6, Qt::AlignLeft | Qt::AlignVCenter, a.contrato);
            Text(m_regular, 100, 0, 20, 6, Qt::AlignRight | Qt::AlignVCenter, Amount(a.consolidado));
            Text(m_regular, 120, 0, 20, 6, Qt::AlignRight | Qt::AlignVCenter, Amount(a.valor));
            Text(m_regular, 140, 0, 15, 6, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(a.ano));
            Text(m_regular, 155, 0, 25, 6, Qt::AlignHCenter | Qt::AlignVCenter, Date(a.fecha));
            Text(m_regular, 180, 0, 14, 6, Qt::AlignHCenter | Qt::AlignVCenter, a.mensual);
            m_y += 6;
            const auto& lines = m_d.lines[i];
            if (lines.empty()) continue;
            Room(6);
            Text(m_bold, 11, 1, 20, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Concepto"));
            Text(m_bold, 31.53, 1, 80, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nombre Concepto"));
            Text(m_bold, 116.25, 1, 25, 4, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Valor Embargo"));
            m_y += 6;
            double sum = 0;
            for (const Line& l : lines) {
                Room(6);
                Text(m_regular, 10.47, 1, 20, 4, Qt::AlignLeft | Qt::AlignTop, QString::number(l.concepto));
                Text(m_regular, 31, 1, 80, 4, Qt::AlignLeft | Qt::AlignTop, l.nombre);
                Text(m_regular, 115.72, 1, 25, 4, Qt::AlignRight | Qt::AlignTop, Amount(l.valor));
                sum += l.valor;
                m_y += 6;
            }
            Room(10);
            Text(m_bold, 11, 1, 100, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Total Embargo"));
            Text(m_bold, 116.25, 1, 25, 4, Qt::AlignRight | Qt::AlignVCenter, Amount(sum));
            m_y += 10;
        }
        Room(6);
        Text(m_regular, 114, 1, 55, 4, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Número registros detalle:"));
        Text(m_regular, 173, 1, 15, 4, Qt::AlignRight | Qt::AlignTop, QString::number(m_d.advances.size()));
        Footer();
        return m_page;
    }

private:
    static constexpr double kDots = 1200 / 25.4;

    void Text(const QFont& f, double l, double t, double w, double h, int flags, const QString& s)
    {
        m_p.setFont(f);
        m_p.drawText(QRectF((10 + l) * kDots, (m_y + t) * kDots, w * kDots, h * kDots), flags, s);
    }
    void Room(double height)
    {
        if (m_y + height > 279.4 - 10 - 4 + 0.005) {
            Footer();
            m_writer.newPage();
            StartPage();
        }
    }
    void StartPage()
    {
        ++m_page;
        m_y = 10;
        m_p.fillRect(QRectF(10 * kDots, 10 * kDots, 40 * kDots, 25 * kDots), Qt::white);
        m_p.drawImage(QRectF(10 * kDots, 10 * kDots, 40 * kDots, 25 * kDots), m_logo);
        Text(m_title, 40, 3, 120, 22, Qt::AlignLeft | Qt::AlignTop, m_d.empresa);
        Text(m_bold, 110, 8, 50, 4, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("NIT: ") + m_d.nit);
        Text(m_bold, 40, 11.97, 120, 13.03, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("NOMINA - ANTICIPOS SOBRE CESANTIAS"));
        Text(m_small, 170, 8, 26, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Página: ") + QString::number(m_page));
        Text(m_small, 170, 12, 26, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Fecha: ") + m_date);
        Text(m_small, 170, 16, 26, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Hora: ") + m_time);
        m_y = 35;
        QPen pen(Qt::black);
        pen.setWidthF(0.53 * kDots);
        pen.setCapStyle(Qt::FlatCap);
        m_p.setPen(pen);
        m_p.drawLine(QPointF(10 * kDots, 35 * kDots), QPointF(205.9 * kDots, 35 * kDots));
        m_p.drawLine(QPointF(10 * kDots, 43 * kDots), QPointF(205.9 * kDots, 43 * kDots));
        m_p.setPen(Qt::black);
        const int c = Qt::AlignHCenter | Qt::AlignBottom;
        Text(m_regular, 0.41, 0.5, 80, 7, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Identificación"));
        Text(m_regular, 80, 0.5, 20, 7, c, QStringLiteral("Nro. Contrato"));
        Text(m_regular, 100, 0.5, 20, 7, c, QStringLiteral("Consolidado\nAño Anterior"));
        Text(m_regular, 120, 0.5, 20, 7, c, QStringLiteral("Anticipo"));
        Text(m_regular, 140, 0.5, 15, 7, c, QStringLiteral("Año\nLiquidación"));
        Text(m_regular, 155, 0.5, 25, 7, c, QStringLiteral("Fecha Liquidación"));
        Text(m_regular, 180, 0.5, 14, 7, c, QStringLiteral("Mensual"));
        m_y = 43;
    }
    void Footer()
    {
        const double y = m_y;
        m_y = 279.4 - 10 - 4;
        Text(m_regular, 0, 0, 40, 4, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Zentra: ZNmAntce"));
        Text(m_regular, 60, 0, 50, 4, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Usuario: BENCH"));
        Text(m_regular, 110, 0, 50, 4, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Zentra by Velora"));
        Text(m_italic, 160, 0, 36, 4, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Norvale"));
        m_y = y;
    }

    const Data& m_d;
    QPdfWriter& m_writer;
    QPainter& m_p;
    QFont m_title, m_bold, m_small, m_regular, m_italic;
    QImage m_logo;
    QString m_date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QString m_time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    double m_y = 10;
    int m_page = 0;
};

Figures RunBare(const Data& d, const QString& pdf)
{
    Figures f;
    f.baseKb = PeakKb();
    const auto t0 = std::chrono::steady_clock::now();
    {
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        f.pages = Bare(d, writer, painter).Run();
    }
    f.seconds = Since(t0);
    return f;
}

// One side in a child process: Qt and the data are made there, the figures come back through a pipe.
Figures Side(bool engine, int advances, const QString& folder)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "bench_report";
        char* argv[] = {name, nullptr};
        QGuiApplication app(argc, argv);
        const Data data = MakeData(advances);
        const QString pdf = folder + (engine ? QStringLiteral("/engine.pdf") : QStringLiteral("/bare.pdf"));
        Figures f = engine ? RunEngine(data, pdf) : RunBare(data, pdf);
        f.peakKb = PeakKb();
        f.fileMb = QFileInfo(pdf).size() / 1048576.0;
        (void)!write(fds[1], &f, sizeof f);
        _exit(0);
    }
    close(fds[1]);
    Figures f;
    (void)!read(fds[0], &f, sizeof f);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {1000, 10000};
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--advances") == 0) sizes = {std::atoi(argv[i + 1])};
    QTemporaryDir folder;
    std::printf("Advance report, %d concept lines per advance, exported to PDF (each side in a fresh process)\n\n", kLines);
    std::printf("%9s %-8s %7s %9s %9s %10s %11s %11s %10s %9s\n", "advances", "side", "pages", "time s", "layout s", "pages/s",
                "peak MB", "growth MB", "pages MB", "file MB");
    struct Row {
        int n;
        Figures engine, bare;
    };
    std::vector<Row> rows;
    for (int n : sizes) {
        const Figures e = Side(true, n, folder.path());
        const Figures b = Side(false, n, folder.path());
        rows.push_back({n, e, b});
        for (const auto& [side, f] : {std::pair<const char*, const Figures&>{"engine", e}, {"bare", b}})
            std::printf("%9d %-8s %7d %9.2f %9s %10.0f %11.1f %11.1f %10s %9.1f\n", n, side, f.pages, f.seconds,
                        side == std::string("engine") ? QByteArray::number(f.layoutSeconds, 'f', 2).constData() : "-",
                        f.pages / f.seconds, f.peakKb / 1024.0, (f.peakKb - f.baseKb) / 1024.0,
                        side == std::string("engine") ? QByteArray::number(f.documentMb, 'f', 1).constData() : "-", f.fileMb);
    }
    std::printf("\nGoals\n");
    for (const Row& r : rows) {
        const double ratio = r.engine.seconds / r.bare.seconds;
        std::printf("  %6d advances: time %.2f s vs %.2f s bare = %.2fx (goal <= 2.00x: %s); same pages: %s\n", r.n, r.engine.seconds,
                    r.bare.seconds, ratio, ratio <= 2.0 ? "met" : "NOT met", r.engine.pages == r.bare.pages ? "yes" : "NO");
    }
    if (rows.size() >= 2) {
        const Row& small = rows.front();
        const Row& large = rows.back();
        const double extraSmall = (small.engine.peakKb - small.bare.peakKb) / 1024.0;
        const double extraLarge = (large.engine.peakKb - large.bare.peakKb) / 1024.0;
        const double pagesGrowth = large.engine.documentMb - small.engine.documentMb;
        const double extraGrowth = extraLarge - extraSmall;
        std::printf("  memory the engine keeps beyond the bare loop: %.1f MB at %d, %.1f MB at %d advances: grew %.1f MB\n", extraSmall,
                    small.n, extraLarge, large.n, extraGrowth);
        std::printf("  the prepared pages it holds grew %.1f MB (%.1f KB per page); goal: growth <= pages' growth x 1.25: %s\n",
                    pagesGrowth, large.engine.documentMb * 1024 / std::max(1, large.engine.pages),
                    extraGrowth <= pagesGrowth * 1.25 ? "met" : "NOT met");
    }
    return 0;
}
