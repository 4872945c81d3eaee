// Figures of the advance report exported to PDF, N advances with three concept lines each, on
// three sides that make the same pages:
//   real path  the module's export ZVeExportarReportePdfW (what `zentra --report-pdf` calls), loaded
//              from CNmAntce.zmod by a host that logs in as the launcher does, over a generated
//              SQLite database: the session, the company's advances opened as the window opens
//              them, their after-scroll handler reopening each advance's lines, the calculated
//              fields, the layout and the PDF;
//   engine     the report engine alone over the same rows held in memory (TfrxReport, exported
//              without a preparation, as the module exports it);
//   bare loop  a bare QPdfWriter loop drawing the same texts at the same places.
// Goals: the engine takes at most 2x the bare loop, the real path at most 1.3x the engine; what the
// engine's export adds to memory grows at most 10 MB from the smallest size to the largest (the
// bare loop's stays flat: the baseline). Then the cost growth: time per advance at the largest size
// against the smallest.
// Each side runs in a fresh process (fork before any Qt object exists), so none inherits another's
// heap; the databases are made beforehand, each in a process of its own.
//   bench_report [--advances N[,M...]] [--rounds R] [--only bare|engine|real]
//     sizes: 1,000, 10,000 and 100,000 by default; rounds: 5 by default, the sides taking turns,
//     min/median/max printed; the times compared are the two sides of the round whose ratio is the
//     median of the rounds' (the default takes about 15 minutes); --only: one side, for a profiler
// Times run from the first thing the side does (the login, the report made from its definition)
// to the file written.
#include "Application.h"
#include "CNmAntce.h"
#include "ComString.h"
#include "FormatSettings.h"
#include "Globals.h"
#include "IReportDataSource.h"
#include "ServerAdmin.h"
#include "SessionRegistry.h"
#include "TfrxReport.h"
#include "../common/BenchTable.h"
#include <QBuffer>
#include <algorithm>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLibrary>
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
#include <memory>
#include <string>
#include <vector>

using namespace zentra;

namespace {

// Sizes the concept table and sets how many lines each advance gets, both in MakeData and in the
// generated database. Line k carries concept code 120 + k in both places, so a new concept needs a
// name here and nothing else.
constexpr int kLines = 3;
const QString kConceptos[kLines] = {QStringLiteral("ANTICIPO CESANTIAS"), QStringLiteral("RETENCION FUENTE"),
                                    QStringLiteral("AJUSTE AL PESO")};
// The account MakeDatabase creates and RunReal logs in with. The name is also printed in the page
// footer of the bare loop and handed to the engine as gStCodUsua, so the sides draw the same text.
const QString kUser = QStringLiteral("ADMIN");
const QString kPassword = QStringLiteral("bench-only");

// One report row. The lines of an advance are found by its position in Data; rmt (position + 1) is
// the number that ties them together in the database.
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

// lines[i] holds the lines of advances[i], so the two vectors must stay the same length and in the
// same order. The sources and the bare loop keep references into this object, so it has to outlive
// them.
struct Data {
    QString empresa = QStringLiteral("EMPRESA DE PRUEBA S.A."), nit = QStringLiteral("900123456-7"), logo;
    std::vector<Advance> advances;
    std::vector<std::vector<Line>> lines;
};

// Every value is computed from the row index, which lets MakeDatabase produce the same rows in
// SQL. Row 13, for example, is employee 1013, contract C-6, 14 February 2024, value 100042.25 and
// consolidated 1000136.5. A formula changed here must be changed there too.
Data MakeData(int count)
{
    Data d;
    // The logo is encoded as a PNG in memory and kept as base64 text, the form the BMP_REPO column
    // and the company source both hand out. Its 160 x 100 pixels have the proportions of the 40 x
    // 25 mm box it is drawn in.
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    d.logo = QString::fromLatin1(png.toBase64());
    const QString* conceptos = kConceptos;
    for (int i = 0; i < count; ++i) {
        // The day stops at 28, so each generated date exists in whichever month it falls, February
        // included.
        d.advances.push_back({1000.0 + i, QStringLiteral("EMPLEADO NUMERO %1 DE PRUEBA").arg(i),
                              QStringLiteral("C-%1").arg(i % 7), 1000000 + 10.5 * i, 100000 + 3.25 * i, 2024,
                              QDateTime(QDate(2024, 1 + i % 12, 1 + i % 28), QTime(0, 0)), QStringLiteral("N"), i + 1});
        std::vector<Line> l;
        // The advance index is added to a base per concept: advance 2 gets 1002.5, 2003 and 3003.5
        // under codes 120, 121 and 122.
        for (int k = 0; k < kLines; ++k) l.push_back({120 + k, conceptos[k], 1000.5 * (k + 1) + i});
        d.lines.push_back(std::move(l));
    }
    return d;
}

// Shared by the engine's sources and the bare loop, so both sides pay for the same formatting and
// print identical amounts.
QString Amount(double v) { return FormatFloat(QStringLiteral("#,##0.00"), v); }
QString Date(const QDateTime& t) { return t.toString(FormatSettings().ShortDateFormat); }

// --- the engine's side: the report's datasets over the data in memory
class AdvancesSource : public IReportDataSource {
public:
    explicit AdvancesSource(const Data& d) : m_d(d) {}
    // Called with the new row each time Move lands on a valid one. RunEngine uses it to point the
    // lines source at that advance, the in-memory counterpart of the module's after-scroll
    // handler; left unset, the lines source would stay empty.
    std::function<void(int)> afterScroll;
    void First() override { Move(0); }
    void Next() override { Move(m_row + 1); }
    bool Eof() const override { return m_eof; }
    bool KnowsFields() const override { return true; }
    bool HasField(const QString& f) const override
    {
        static const QStringList names = {QStringLiteral("COD_EMPL"), QStringLiteral("dtfNmbEmple"),
                                          QStringLiteral("NRO_CONT"), QStringLiteral("CES_CONS"),
                                          QStringLiteral("VAL_ANTI"), QStringLiteral("ANO_LIQU"),
                                          QStringLiteral("FEC_LIQU"), QStringLiteral("PAG_MENS")};
        return names.contains(f, Qt::CaseInsensitive);
    }
    // The two amounts come back as numbers, so they can be added up; the other fields come back as
    // their display text.
    QVariant Value(const QString& f) const override
    {
        // Needs at least one advance. main drops sizes below 1, and Move keeps m_row on a valid
        // row even at the end, so the index stays in range.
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
    // The sum gets the format of the single amounts, whichever field it belongs to.
    QString FormatSum(const QString&, double sum) const override { return Amount(sum); }

private:
    // Running past the end only raises m_eof: m_row stays on the last row and afterScroll is not
    // called. With 1,000 advances Move(1000) leaves row 999 current and its lines open, so a total
    // printed after the last row can still read them.
    void Move(int row)
    {
        m_eof = row >= static_cast<int>(m_d.advances.size());
        if (m_eof) return;
        m_row = row;
        if (afterScroll) afterScroll(row);
    }
    const Data& m_d;
    int m_row = 0;
    // True until First is called, so an unopened source reads as finished.
    bool m_eof = true;
};

class LinesSource : public IReportDataSource {
public:
    explicit LinesSource(const Data& d) : m_d(d) {}
    void Open(int advance) { m_lines = &m_d.lines[static_cast<size_t>(advance)]; m_advance = advance; }
    void First() override { m_row = 0; }
    void Next() override { ++m_row; }
    // Before the first Open there is no vector to look at, and the source counts as empty.
    bool Eof() const override { return !m_lines || m_row >= static_cast<int>(m_lines->size()); }
    bool KnowsFields() const override { return true; }
    bool HasField(const QString& f) const override
    {
        static const QStringList names = {QStringLiteral("RMT_ANTI"), QStringLiteral("COD_CONC"),
                                          QStringLiteral("DtfNmbConce"), QStringLiteral("VAL_CONC")};
        return names.contains(f, Qt::CaseInsensitive);
    }
    QVariant Value(const QString& f) const override
    {
        // Lines do not store their advance's number; it is read from the advance that Open
        // selected.
        if (f == QLatin1String("RMT_ANTI")) return m_d.advances[static_cast<size_t>(m_advance)].rmt;
        if (f == QLatin1String("VAL_CONC")) return Current().valor;
        return DisplayText(f);
    }
    QString DisplayText(const QString& f) const override
    {
        if (f == QLatin1String("COD_CONC")) return QString::number(Current().concepto);
        if (f == QLatin1String("DtfNmbConce")) return Current().nombre;
        if (f == QLatin1String("VAL_CONC")) return Amount(Current().valor);
        // What is left after the three tests is RMT_ANTI, the number of the open advance.
        return QString::number(m_d.advances[static_cast<size_t>(m_advance)].rmt);
    }
    QString FormatSum(const QString&, double sum) const override { return Amount(sum); }

private:
    // Valid only after Open and while Eof is false, since neither the pointer nor the index is
    // checked.
    const Line& Current() const { return (*m_lines)[static_cast<size_t>(m_row)]; }
    const Data& m_d;
    const std::vector<Line>* m_lines = nullptr;
    int m_advance = 0, m_row = 0;
};

// A dataset of exactly one row: First makes it current and Next ends it, so m_eof is all the state
// it needs.
class CompanySource : public IReportDataSource {
public:
    explicit CompanySource(const Data& d) : m_d(d) {}
    void First() override { m_eof = false; }
    void Next() override { m_eof = true; }
    bool Eof() const override { return m_eof; }
    bool KnowsFields() const override { return true; }
    bool HasField(const QString& f) const override
    {
        static const QStringList names = {QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"),
                                          QStringLiteral("BMP_REPO")};
        return names.contains(f, Qt::CaseInsensitive);
    }
    QVariant Value(const QString& f) const override
    {
        // The logo goes out as base64 text; the other fields are plain text.
        return f == QLatin1String("BMP_REPO") ? QVariant(m_d.logo) : QVariant(DisplayText(f));
    }
    QString DisplayText(const QString& f) const override
    {
        return f == QLatin1String("NOM_EMPR") ? m_d.empresa : m_d.nit;
    }
    QString FormatSum(const QString&, double sum) const override { return QVariant(sum).toString(); }

private:
    const Data& m_d;
    bool m_eof = true;
};

// A child process sends this struct to its parent as raw bytes, so it must stay trivially
// copyable: a QString, vector or pointer member would arrive meaningless.
struct Figures {
    double seconds = 0;
    int pages = 0;
    // baseKb is read just before the timed work and peakKb after it. Data made beforehand is
    // already in the base, so the difference is what the export itself pushed the peak up by.
    long baseKb = 0, peakKb = 0;
    double fileMb = 0;
    double addedMb = 0;  // peakKb - baseKb, or the median of the rounds'
    bool failed = false;
};

// The highest resident size the process has reached, in kilobytes on Linux. The mark does not come
// down when memory is freed, so two sides measured in one process would hide each other's use.
long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Uses the steady clock, so a change of the system time during a long run cannot distort the
// figure.
double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Plays the module's part with in-memory sources. They are declared before the report and so are
// destroyed after it, which keeps the pointers given to SetDataSet valid for the report's whole
// life.
Figures RunEngine(const Data& d, const QString& pdf)
{
    Figures f;
    AdvancesSource advances(d);
    LinesSource lines(d);
    CompanySource company(d);
    // Links master and detail: on each advance the lines source is switched to that advance's
    // vector before its lines are read.
    advances.afterScroll = [&lines](int row) { lines.Open(row); };
    // From its definition, as the module has it made.
    f.baseKb = PeakKb();
    // The clock starts before the report is constructed, so loading the definition and binding the
    // datasets count as part of the export.
    const auto t0 = std::chrono::steady_clock::now();
    TfrxReport report(nullptr, QStringLiteral("frxReporte"));
    report.LoadFromFile(QString::fromUtf8(REPORT_DEFINITION));
    report.SetDataSet(QStringLiteral("QryGnEmpre"), &company);
    report.SetDataSet(QStringLiteral("QryNmAntce"), &advances);
    report.SetDataSet(QStringLiteral("QryNmDAntc"), &lines);
    // Answers the two names the footer needs and leaves the value untouched for others.
    report.OnGetValue = [](const QString& name, QVariant& value) {
        if (name == QLatin1String("gStNomProg")) value = QStringLiteral("ZNmAntce");
        if (name == QLatin1String("gStCodUsua")) value = kUser;
    };
    // The page count is taken from the progress callback: each call overwrites it, so the figure
    // of the last call remains.
    report.ExportToPdf(pdf, [&f](int done, int) {
        f.pages = done;
        return true;
    });
    f.seconds = Since(t0);
    return f;
}

// --- the bare side: the same texts at the same places, straight onto the writer
class Bare {
public:
    // Fonts are built and the logo decoded once here, then reused on each page, so the loop pays
    // for drawing rather than for setup. The painter must already be active on the writer.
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

    // Walks the advances keeping m_y as the top of the next band, in millimetres from the paper's
    // upper edge. Each band asks Room for its height first, draws, then moves m_y down. An advance
    // with three lines takes 6 + 6 + 18 + 10 = 40 mm, so from 43 mm the first page holds five
    // whole advances (to 243 mm) and the sixth up to its first line (261 mm).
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
            // An advance without lines gets neither the column titles nor a total.
            if (lines.empty()) continue;
            Room(6);
            Text(m_bold, 11, 1, 20, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Concepto"));
            Text(m_bold, 31.53, 1, 80, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nombre Concepto"));
            Text(m_bold, 116.25, 1, 25, 4, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Valor Embargo"));
            m_y += 6;
            // Starts again for each advance; for the first one the total is 1000.5 + 2001 + 3001.5
            // = 6003.
            double sum = 0;
            for (const Line& l : lines) {
                Room(6);
                Text(m_regular, 10.47, 1, 20, 4, Qt::AlignLeft | Qt::AlignTop, QString::number(l.concepto));
                Text(m_regular, 31, 1, 80, 4, Qt::AlignLeft | Qt::AlignTop, l.nombre);
                Text(m_regular, 115.72, 1, 25, 4, Qt::AlignRight | Qt::AlignTop, Amount(l.valor));
                sum += l.valor;
                m_y += 6;
            }
            // The total's text is 4 mm high but its band is 10, and the whole band must fit: the
            // blank space below it can push the total to the next page.
            Room(10);
            Text(m_bold, 11, 1, 100, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Total Embargo"));
            Text(m_bold, 116.25, 1, 25, 4, Qt::AlignRight | Qt::AlignVCenter, Amount(sum));
            m_y += 10;
        }
        // The closing count follows the last advance and may itself open a new page.
        Room(6);
        Text(m_regular, 114, 1, 55, 4, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Número registros detalle:"));
        Text(m_regular, 173, 1, 15, 4, Qt::AlignRight | Qt::AlignTop, QString::number(m_d.advances.size()));
        // Room writes the footer only on pages it leaves, so the last page needs its own.
        Footer();
        return m_page;
    }

private:
    // Dots per millimetre, about 47.24. It assumes the 1200 dpi that RunBare sets on the writer;
    // changing one without the other scales the whole page wrongly.
    static constexpr double kDots = 1200 / 25.4;

    // Takes millimetres relative to the left margin and to m_y, and converts them to dots. With
    // m_y at 43, l = 20 and t = 0 the box starts at 30 mm by 43 mm, about dot 1417 by 2031.
    void Text(const QFont& f, double l, double t, double w, double h, int flags, const QString& s)
    {
        m_p.setFont(f);
        m_p.drawText(QRectF((10 + l) * kDots, (m_y + t) * kDots, w * kDots, h * kDots), flags, s);
    }
    void Room(double height)
    {
        // The limit is the Letter height of 279.4 mm less the 10 mm margin and the 4 mm footer:
        // 265.4. The 0.005 absorbs rounding in the accumulated m_y, so a band ending exactly at
        // the limit still fits. A 6 mm band at 261 would end at 267 and moves on.
        if (m_y + height > 279.4 - 10 - 4 + 0.005) {
            // The footer belongs to the page being left, so it is drawn before newPage; StartPage
            // then draws the heading and puts m_y below it.
            Footer();
            m_writer.newPage();
            StartPage();
        }
    }
    // Draws the letterhead from 10 to 35 mm and the column titles from 35 to 43, and leaves m_y at
    // 43 for the first band. Callers must not rely on the m_y they had before.
    void StartPage()
    {
        // Counted first because the heading prints the number.
        ++m_page;
        m_y = 10;
        m_p.fillRect(QRectF(10 * kDots, 10 * kDots, 40 * kDots, 25 * kDots), Qt::white);
        m_p.drawImage(QRectF(10 * kDots, 10 * kDots, 40 * kDots, 25 * kDots), m_logo);
        Text(m_title, 40, 3, 120, 22, Qt::AlignLeft | Qt::AlignTop, m_d.empresa);
        Text(m_bold, 110, 8, 50, 4, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("NIT: ") + m_d.nit);
        Text(m_bold, 40, 11.97, 120, 13.03, Qt::AlignLeft | Qt::AlignTop,
             QStringLiteral("NOMINA - ANTICIPOS SOBRE CESANTIAS"));
        Text(m_small, 170, 8, 26, 4, Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Página: ") + QString::number(m_page));
        Text(m_small, 170, 12, 26, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Fecha: ") + m_date);
        Text(m_small, 170, 16, 26, 4, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Hora: ") + m_time);
        m_y = 35;
        // The rules are 0.53 mm thick, about 25 dots. Flat caps make them end exactly at the
        // margins, 10 and 205.9 mm on paper 215.9 mm wide.
        QPen pen(Qt::black);
        pen.setWidthF(0.53 * kDots);
        pen.setCapStyle(Qt::FlatCap);
        m_p.setPen(pen);
        m_p.drawLine(QPointF(10 * kDots, 35 * kDots), QPointF(205.9 * kDots, 35 * kDots));
        m_p.drawLine(QPointF(10 * kDots, 43 * kDots), QPointF(205.9 * kDots, 43 * kDots));
        // Text is drawn in the pen's colour, and the thick pen was only for the two rules.
        m_p.setPen(Qt::black);
        // Titles stand on the bottom of their box, so one-line titles share a baseline with the
        // second line of the two-line ones.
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
        // Text places everything relative to m_y, so it is moved to the footer's fixed position
        // for these calls and put back afterwards.
        const double y = m_y;
        m_y = 279.4 - 10 - 4;
        Text(m_regular, 0, 0, 40, 4, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Zentra: ZNmAntce"));
        Text(m_regular, 60, 0, 50, 4, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Usuario: ") + kUser);
        Text(m_regular, 110, 0, 50, 4, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Zentra by Velora"));
        Text(m_italic, 160, 0, 36, 4, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Norvale"));
        m_y = y;
    }

    const Data& m_d;
    QPdfWriter& m_writer;
    QPainter& m_p;
    QFont m_title, m_bold, m_small, m_regular, m_italic;
    QImage m_logo;
    // Date and time are read once when the object is made, so all pages of a document show the
    // same moment.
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
        // With no margins in the layout the origin is the paper's corner; Bare adds its own 10 mm.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        f.pages = Bare(d, writer, painter).Run();
    }
    f.seconds = Since(t0);
    return f;
}

// --- the real path: a generated database with the same rows, exported through the module

// A database with the schema and company 1 holding exactly the rows of MakeData(count): its
// letterhead, the prototype new advances take, the three concepts, an employee per advance, the
// advances and their lines; and the administrator the real path logs in as. Not the demo: its
// advances carry procedures and documents, which are annulled, never deleted. The history the
// database writes of each new advance is written here too, as in production. Statements of the
// bench's own making (no outside text reaches them).
void MakeDatabase(const QString& file, int count)
{
    // Only the company name, tax number and logo are used from this, so one advance is enough; the
    // rows themselves are generated in SQL.
    const Data d = MakeData(1);
    ServerConfig config;
    config.engine = QStringLiteral("SQLITE");
    config.database = file;
    std::unique_ptr<AdminConnection> db = AdminConnection::Open(config, AdminConnection::SqliteFile::CreateNew);
    db->ApplySchema();
    const QString n =
        QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ").arg(count - 1);
    QString script =
        QStringLiteral(
            "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, BMP_REPO) VALUES (1, '%1', '%2', '%3');\n"
            "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, ACT_ESTA) VALUES (1, 10, 'ANTICIPO CESANTIAS', 'A');\n"
            "INSERT INTO NM_PACES (COD_EMPR, PRO_ANTI) VALUES (1, 10);\n")
            .arg(d.empresa, d.nit, d.logo);
    // One arg() call replaces each occurrence of its marker, so the concept code reaches all three
    // statements at once.
    for (int k = 0; k < kLines; ++k)
        script += QStringLiteral("INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC) VALUES (1, %1, '%2');\n"
                                 "INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (1, 10, %1);\n"
                                 "INSERT INTO NM_FACON (COD_EMPR, COD_CONC, FAC_CONC) VALUES (1, %1, 1);\n")
                      .arg(120 + k)
                      .arg(kConceptos[k]);
    // MakeData's employee name is split here between the name and surname columns.
    script += n + QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) "
                                 "SELECT 1, 1000 + I, 'EMPLEADO NUMERO ' || I, 'DE PRUEBA' FROM N;\n");
    script +=
        n
        + QStringLiteral(
            "INSERT INTO NM_ANTCE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, FEC_LIQU, ANO_LIQU, COD_EMPL, "
            "NRO_CONT, COD_PROT, COD_REGI, VAL_ANTI, TOT_ANTI, CES_CONS, TIP_ANTI, PRO_CESA, EST_ANTI, OBS_ERVA, "
            "PAG_MENS) SELECT 'ADMIN', '2024-06-01 08:00:00.000', 'A', 1, I + 1, "
            "printf('2024-%02d-%02d 00:00:00.000', 1 + I % 12, 1 + I % 28), 2024, 1000 + I, 'C-' || (I % 7), 10, "
            "0, 100000 + 3.25 * I, 100000 + 3.25 * I, 1000000 + 10.5 * I, 'A', 'N', 'N', '', 'N' FROM N;\n");
    for (int k = 0; k < kLines; ++k)
        script += n
            + QStringLiteral("INSERT INTO NM_DANTC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_ANTI, COD_CONC, "
                             "SEC_CONC, VAL_CONC) "
                             "SELECT 'ADMIN', '2024-06-01 08:00:00.000', 'A', 1, I + 1, %1, %2, %3 + I FROM N;\n")
                  .arg(120 + k)
                  .arg(k)
                  .arg(1000.5 * (k + 1), 0, 'f', 1);
    db->RunScript(script);
    NewUser admin;
    admin.code = kUser;
    admin.name = QStringLiteral("ADMINISTRADOR DEL BANCO DE PRUEBAS");
    admin.type = QStringLiteral("AD");
    admin.password = kPassword;
    admin.companies = {1};
    // RunReal's timing includes the login, so whatever the password check costs ends up in the
    // real path's figure.
    admin.strength = HashStrength::Minimal;
    db->AddUser(admin);
}

// Borrows the string's own zero-terminated buffer. The pointer lasts as long as the QString: a
// temporary made inside a call's argument list lives until that call returns, but the result must
// not be stored.
const char16_t* U(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// As `zentra --report-pdf` runs it: the launcher's login (the session kept in the process's
// registry, the session globals), then the module's export, timed from the login to the file.
Figures RunReal(const QString& database, const QString& pdf)
{
    Figures f;
    // Loaded before the base memory and the clock are read, so the cost of loading the module is
    // left out of both figures.
    QLibrary module(QString::fromUtf8(CNMANTCE_PATH));
    if (!module.load()) {
        std::fprintf(stderr, "bench_report: %s\n", qPrintable(module.errorString()));
        f.failed = true;
        return f;
    }
    // The type comes from the function's declaration in the header, so a changed signature shows
    // up as a compile error in the call below.
    const auto exportar = reinterpret_cast<decltype(&ZVeExportarReportePdfW)>(module.resolve("ZVeExportarReportePdfW"));
    ServerConfig config;
    config.engine = QStringLiteral("SQLITE");
    config.database = database;
    config.user = kUser;
    config.password = kPassword;
    f.baseKb = PeakKb();
    const auto t0 = std::chrono::steady_clock::now();
    // The local pointer holds the session until the function returns, past the end of the export.
    const std::shared_ptr<IAppServer> session = SessionRegistry::Process().Connect(config);
    // The reset comes before the assignments, which it would otherwise undo.
    ResetSessionGlobals();
    gStCodiUsua = session->UserCode();
    gStPassUsua = kPassword;
    gStCodiEmpr = QStringLiteral("1");
    gStTipoUsuario = session->UserType();
    Application().SetTag(1);
    char16_t* mensaje = nullptr;
    const QString none, version = QStringLiteral("1.0;2026-05-04");
    const int result = exportar(U(QStringLiteral("SQLITE")), U(database), U(none), U(kUser), U(kPassword),
                                U(gStCodiEmpr), U(none), U(version), U(pdf), &mensaje);
    // Read before the result is examined, so reporting an error does not add to the time. The page
    // count is not known here; Side takes it from the file.
    f.seconds = Since(t0);
    if (result != 0) {
        std::fprintf(stderr, "bench_report: %s\n", qPrintable(ComStringToQString(mensaje)));
        f.failed = true;
    }
    // The message is released after success as well as after failure, once its text has been
    // printed.
    ComStringFree(mensaje);
    return f;
}

// The pages of a PDF as QPdfWriter writes them: one "/Type /Page" object each.
int PdfPages(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened counts as 0 pages, which the comparison of pages at the end of
    // main would show.
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray pdf = file.readAll();
    int pages = 0;
    // The searched text is 11 characters long, so at + 11 is the character after it. An "s" there
    // means "/Type /Pages", the node that groups pages, which is not one itself.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++pages;
    return pages;
}

// The values are used as indexes into runs and Row::side and as PDF file names. The order also
// matters: each side is compared with the one before it.
enum class Lado { Bare, Engine, Real };
const char* Nombre(Lado lado)
{
    return lado == Lado::Bare ? "bare loop" : lado == Lado::Engine ? "engine" : "real path";
}

// One side in a child process: Qt and the data are made there, the figures come back through a pipe.
Figures Side(Lado lado, int advances, const QString& folder, const QString& database)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Each process keeps only the end of the pipe it uses.
        close(fds[0]);
        // Lets the bench run without a display, unless a platform was chosen from outside.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The application object keeps references to argc and argv, so they are locals that live
        // as long as it does; the name is an array because argv needs writable characters.
        int argc = 1;
        char name[] = "bench_report";
        char* argv[] = {name, nullptr};
        QGuiApplication app(argc, argv);
        const QString pdf = folder + QStringLiteral("/%1.pdf").arg(static_cast<int>(lado));
        Figures f;
        if (lado == Lado::Real) {
            f = RunReal(database, pdf);
        } else {
            // Made before either run starts its clock or reads its base memory, so building the
            // rows is not charged to the export.
            const Data data = MakeData(advances);
            f = lado == Lado::Engine ? RunEngine(data, pdf) : RunBare(data, pdf);
        }
        // Must come before PdfPages, which reads the whole file into memory and would raise the
        // peak by its size.
        f.peakKb = PeakKb();
        f.fileMb = QFileInfo(pdf).size() / 1048576.0;
        if (lado == Lado::Real && !f.failed) f.pages = PdfPages(pdf);
        (void)!write(fds[1], &f, sizeof f);
        // Leaves without running destructors or flushing stdio: the temporary folders belong to
        // the parent, and table text still buffered at the fork would otherwise be printed twice.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before writing makes read return 0
    // instead of blocking forever.
    close(fds[1]);
    Figures f;
    // The struct is small enough to pass through the pipe in one piece, so a shorter read means
    // the child did not deliver its figures.
    if (read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f.failed = true;
    close(fds[0]);
    // Collects the finished child, so no zombies build up over the rounds.
    waitpid(pid, nullptr, 0);
    return f;
}

// The database of a size, made in a process of its own.
bool Database(const QString& file, int advances)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int argc = 1;
        char name[] = "bench_report";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        // The exception is turned into an exit code here, so it cannot unwind into the child's
        // copy of main and carry on with the bench.
        try {
            MakeDatabase(file, advances);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_report: %s\n", e.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // True only for a normal exit with code 0; a child ended by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {1000, 10000, 100000};
    // Stops one short of the end, so an option found always has a value after it.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--advances") == 0) {
            sizes.clear();
            // Entries that are not positive numbers are dropped: "1000,x,-5" leaves just 1000. The
            // order given is kept, and the growth figures compare the first size with the last.
            for (const QByteArray& n : QByteArray(argv[i + 1]).split(','))
                if (n.toInt() > 0) sizes.push_back(n.toInt());
        }
    if (sizes.empty()) return 2;
    std::vector<Lado> lados = {Lado::Bare, Lado::Engine, Lado::Real};
    int rounds = 5;
    // Text that is not a number reads as 0 and is raised to one round.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--only") == 0) {
            const QByteArray only(argv[i + 1]);
            // Any word other than bare or engine selects the real path.
            lados = {only == "bare" ? Lado::Bare : only == "engine" ? Lado::Engine : Lado::Real};
        }
    // Holds the databases and PDFs, and is removed with its contents when main returns.
    QTemporaryDir folder;
    // Qt wants the user's runtime folder, which a bare session lacks: one of ours, not a warning a side.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    std::printf("Advance report, %d concept lines per advance, exported to PDF (each side in a fresh process; "
                "%d rounds, the sides taking turns)\n\n",
                kLines, rounds);
    std::printf("%9s %-10s %7s %9s %9s %9s %10s %11s %11s %9s\n", "advances", "side", "pages", "min s", "median s",
                "max s", "pages/s", "peak MB", "added MB", "file MB");
    struct Row {
        int n;
        Figures side[3];
        // The round whose ratio of one side to the side it is compared with is the median one:
        // sides of one round ran minutes apart at most, so a slow spell of a shared machine
        // weighs on both. [0]: engine against the bare loop, [1]: real path against the engine.
        double pair[2][2] = {{0, 0}, {0, 0}};
    };
    std::vector<Row> rows;
    for (int n : sizes) {
        const QString database = folder.filePath(QStringLiteral("anticipos-%1.sqlite").arg(n));
        if (!Database(database, n)) return 1;
        Row row{n, {}};
        // A shared machine: the sides take turns, and the median round counts.
        const int times = rounds;
        // Indexed by Lado; a side left out by --only keeps an empty vector.
        std::vector<Figures> runs[3];
        for (int round = 0; round < times; ++round)
            for (Lado lado : lados) {
                const Figures f = Side(lado, n, folder.path(), database);
                if (f.failed) return 1;
                runs[static_cast<int>(lado)].push_back(f);
            }
        if (lados.size() == 3)
            for (int k = 0; k < 2; ++k) {
                // Each ratio carries its round number, so the round can be recovered after
                // sorting. With bare times 1.0, 2.0, 1.0 and engine times 1.8, 3.0, 1.9 the ratios
                // are 1.8, 1.5 and 1.9; the median is 1.8, so round 0 supplies the pair 1.8 and
                // 1.0.
                std::vector<std::pair<double, int>> ratios;
                for (int r = 0; r < times; ++r)
                    ratios.push_back({runs[k + 1][std::size_t(r)].seconds / runs[k][std::size_t(r)].seconds, r});
                std::sort(ratios.begin(), ratios.end());
                // With an even number of rounds this takes the upper of the two middle ones.
                const int r = ratios[ratios.size() / 2].second;
                row.pair[k][0] = runs[k + 1][std::size_t(r)].seconds;
                row.pair[k][1] = runs[k][std::size_t(r)].seconds;
            }
        for (Lado lado : lados) {
            std::vector<Figures>& all = runs[static_cast<int>(lado)];
            std::vector<double> added;
            for (const Figures& f : all) added.push_back((f.peakKb - f.baseKb) / 1024.0);
            std::sort(added.begin(), added.end());
            // Sorting destroys the order of the rounds, so the ratios above, which match runs by
            // round, have to be computed first. The fastest run is now at the front and the
            // slowest at the back, as the printed row expects.
            std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
            Figures f = all[all.size() / 2];
            // Memory has its own median, which may come from a different round than the median
            // time; the peak and file size printed are those of the median-time run.
            f.addedMb = added[added.size() / 2];
            row.side[static_cast<int>(lado)] = f;
            std::printf("%9d %-10s %7d %9.2f %9.2f %9.2f %10.0f %11.1f %11.1f %9.2f\n", n, Nombre(lado), f.pages,
                        all.front().seconds, f.seconds, all.back().seconds, f.pages / f.seconds, f.peakKb / 1024.0,
                        f.addedMb, f.fileMb);
        }
        // Each database is deleted once its size is done, so the large ones do not pile up on
        // disk.
        QFile::remove(database);
        rows.push_back(row);
    }
    const auto mb = [](const Figures& f) { return f.addedMb; };
    bench::Table time("Time: the round whose ratio is the median of the rounds' (the two sides of one round)");
    bench::Table memory("Memory the export adds to its process (peak)");
    for (const Row& r : rows) {
        const std::string n = QLocale(QLocale::English).toString(r.n).toStdString();
        time.Add(n + " advances: engine against the bare loop", "s", r.pair[0][0], r.pair[0][1],
                 bench::Goal::RatioAtMost(2.0));
        time.Add(n + " advances: real path against the engine", "s", r.pair[1][0], r.pair[1][1],
                 bench::Goal::RatioAtMost(1.3));
        memory.Add(n + " advances: engine against the bare loop", "MB", mb(r.side[1]), mb(r.side[0]));
        memory.Add(n + " advances: real path against the engine", "MB", mb(r.side[2]), mb(r.side[1]));
    }
    // Growth needs two sizes; with one there is nothing to subtract.
    if (rows.size() >= 2) {
        const Row& small = rows.front();
        const Row& large = rows.back();
        const std::string span = QLocale(QLocale::English).toString(small.n).toStdString() + " to " +
                                 QLocale(QLocale::English).toString(large.n).toStdString();
        // A difference of differences: if the engine adds 12 MB at the smallest size and 18 at the
        // largest, its growth is 6, within the goal of 10.
        memory.Add("engine's growth from " + span + " (baseline: bare loop's)", "MB",
                   mb(large.side[1]) - mb(small.side[1]), mb(large.side[0]) - mb(small.side[0]),
                   bench::Goal::AtMost(10));
        memory.Add("real path's growth from " + span + " (baseline: engine's)", "MB",
                   mb(large.side[2]) - mb(small.side[2]), mb(large.side[1]) - mb(small.side[1]));
    }
    // With a single side the rows already printed are the whole result; the tables would compare
    // it with sides that did not run.
    if (lados.size() < 3) return 0;
    time.Print();
    memory.Print();
    if (rows.size() >= 2) {
        bench::Growth growth("time per advance", "ms");
        for (Lado lado : {Lado::Bare, Lado::Engine, Lado::Real})
            growth.Add(Nombre(lado), rows.front().n, rows.front().side[static_cast<int>(lado)].seconds * 1e3,
                       rows.back().n, rows.back().side[static_cast<int>(lado)].seconds * 1e3);
        growth.Print();
    }
    // Shows whether the sides did comparable work. The answer is only printed: the exit code stays
    // 0 either way.
    bool samePages = true;
    for (const Row& r : rows)
        samePages = samePages && r.side[0].pages == r.side[1].pages && r.side[1].pages == r.side[2].pages;
    std::printf("\nThe same pages on the three sides at every size: %s\n", samePages ? "yes" : "NO");
    return 0;
}
