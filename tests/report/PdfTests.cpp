/*
 * Checks the exported PDF by reading it back from disk: its words and their places, images, fonts
 * and metadata. A test fills the data, prepares the report and exports it into a temporary folder;
 * when the datasets are opened but nothing is prepared, the export lays out and writes page by
 * page instead and must give the same result. Other tests stop the export with a bad destination,
 * a read-only file, a full disk, a cancel or a kill, and look at what stays in the folder. Pages
 * count from 1 here and boxes are in millimetres.
 */
#include "Error.h"
#include "PdfFixture.h"
#include "PdfTools.h"
#include "TinyDisk.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zentra;
using rt::Pdf;
using rt::U;
using zentra::test::Refusal;

namespace {

// Words on the line of `phrase` after it, in order.
QStringList Siguen(const std::vector<test::PdfWord>& words, int page, const QString& phrase)
{
    // A phrase that is not on the page gives a null box and so an empty list, which fails a
    // comparison with the expected words instead of ending the test here.
    const QRectF box = test::FindPhrase(words, page, phrase);
    QStringList out;
    if (box.isNull()) return out;
    // Words share a line when the middles of their boxes lie less than 1 mm apart in height.
    // Comparing middles rather than tops lets texts of slightly different height still match.
    // Starting right of the phrase leaves out the phrase itself and whatever stands before it.
    for (const test::PdfWord& w : words)
        if (w.page == page && std::abs(w.boxMm.center().y() - box.center().y()) < 1.0 && w.boxMm.left() > box.right())
            out << w.text;
    return out;
}

TEST_F(Pdf, TwoLinesGiveTheirTotal)
{
    d.AgregarConDosLineas();
    const auto words = test::PdfWords(Exportar());
    // The list must hold the amount and nothing more, so a stray word to the right of the
    // concept's name fails too. The total is the sum of the two amounts above it, 300.000,00 and
    // 200.000,00.
    EXPECT_EQ(Siguen(words, 1, QStringLiteral("ANTICIPO CESANTIAS")), QStringList{QStringLiteral("300.000,00")});
    EXPECT_EQ(Siguen(words, 1, QStringLiteral("RETENCION FUENTE")), QStringList{QStringLiteral("200.000,00")});
    EXPECT_EQ(Siguen(words, 1, QStringLiteral("Total Embargo")), QStringList{QStringLiteral("500.000,00")});
}

TEST_F(Pdf, TwelveAdvancesAreCounted)
{
    // Twelve advances without lines take 12 x 6 = 72 mm and end at 115, so the summary is still on
    // page 1, where it is looked for.
    d.AgregarVarios(12, 0);
    const auto words = test::PdfWords(Exportar());
    EXPECT_EQ(Siguen(words, 1, U(u"Número registros detalle:")), QStringList{QStringLiteral("12")});
}

TEST_F(Pdf, FooterWithProgramAndUser)
{
    // The user is set before the export, because Exportar prepares the pages and the footer's text
    // is fixed at that point.
    d.usuario = QStringLiteral("JPEREZ");
    d.Agregar({});
    const auto words = test::PdfWords(Exportar());
    const QRectF programa = test::FindPhrase(words, 1, QStringLiteral("Zentra: ZNmAntce"));
    const QRectF usuario = test::FindPhrase(words, 1, QStringLiteral("Usuario: JPEREZ"));
    ASSERT_FALSE(programa.isNull());
    ASSERT_FALSE(usuario.isNull());
    EXPECT_LT(programa.right(), usuario.left()) << "the program at the left, the user beside it";
    EXPECT_NEAR(programa.top(), usuario.top(), 0.1);
    EXPECT_FALSE(test::FindPhrase(words, 1, QStringLiteral("Zentra by Velora")).isNull());
    EXPECT_FALSE(test::FindPhrase(words, 1, QStringLiteral("Norvale")).isNull());
}

// Eight advances of one line each fill the first page up to the last advance's line: its total
// goes over with that advance, so the second page opens with an advance, never with a total.
TEST_F(Pdf, ATotalNeverOpensAPageWithoutItsAdvance)
{
    for (int i = 0; i < 8; ++i) {
        rt::Anticipo a;
        a.empleado = i % 2 ? 1002 : 1001;
        a.lineas = {{120, 1000.0 * (i + 1)}};
        d.Agregar(a);
    }
    const QString pdf = Exportar();
    ASSERT_EQ(test::PdfInfo(pdf).value(QStringLiteral("Pages")), QStringLiteral("2"));
    const auto words = test::PdfWords(pdf);
    int totales = 0;
    for (int pagina = 1; pagina <= 2; ++pagina) {
        SCOPED_TRACE(pagina);
        const test::PdfWord* primera = nullptr;
        for (const test::PdfWord& w : words) {
            // Only the body counts: above 43 stand the headers and below 265 the footer, which are
            // printed on both pages and would hide the first band.
            if (w.page != pagina || w.boxMm.top() < 43 || w.boxMm.top() > 265) continue;
            // A word replaces the one held only when it stands more than 0.1 mm higher. Words of
            // the same line therefore do not displace each other, and the first one listed, the
            // employee's number, is kept.
            if (!primera || w.boxMm.top() < primera->boxMm.top() - 0.1) primera = &w;
            if (w.text == QLatin1String("Total")) ++totales;
        }
        ASSERT_NE(primera, nullptr);
        EXPECT_TRUE(primera->text == QLatin1String("1001") || primera->text == QLatin1String("1002"))
            << "the page's first band is an advance, not \"" << primera->text.toStdString() << "\"";
    }
    // Counted over both pages: a total lost or printed twice at the break would change the eight.
    EXPECT_EQ(totales, 8);
    EXPECT_FALSE(test::FindPhrase(words, 2, QStringLiteral("Total Embargo")).isNull())
        << "the eighth advance went over whole";
}

TEST_F(Pdf, SeveralNumberedPagesWithTheLogoOnEach)
{
    d.AgregarVarios(30, 3);
    const QString pdf = Exportar();
    // Thirty advances of three lines take 40 mm each, 1200 in all against 222.4 of body, so at
    // least three pages are certain. The number found in the file must also agree with the
    // prepared pages.
    const int paginas = test::PdfInfo(pdf).value(QStringLiteral("Pages")).toInt();
    ASSERT_GE(paginas, 3);
    EXPECT_EQ(paginas, d.Reporte().PreparedPages().PageCount());
    const auto words = test::PdfWords(pdf);
    for (int p = 1; p <= paginas; ++p)
        EXPECT_EQ(Siguen(words, p, U(u"Página:")), QStringList{QString::number(p)}) << "page " << p;
    // The list of pages that hold an image must be exactly 1, 2, 3 and so on: a page without the
    // logo leaves a gap and a page with two repeats its number.
    std::vector<int> esperadas;
    for (int p = 1; p <= paginas; ++p) esperadas.push_back(p);
    EXPECT_EQ(test::PdfImagePages(pdf), esperadas) << "one logo per page";
}

// Where the definition puts a text, read back from the PDF: page margins included, within 0.5 mm.
struct Lugar {
    const char16_t* frase;
    char borde;      // 'l' left, 'r' right, 'c' centre (horizontal)
    double x;        // mm from the page's left edge
    char vertical;   // 't' top, 'b' bottom, 'm' middle
    double y;        // mm from the page's top edge
};

TEST_F(Pdf, TextsStandWhereTheDefinitionPutsThem)
{
    d.AgregarConDosLineas();
    const auto words = test::PdfWords(Exportar());
    // Page header at 10 mm; column header at 35; the advance at 43, its group header at 49, the lines
    // at 55 and 61, the footer at 67; the summary at 77; the page footer at 265.4.
    const Lugar lugares[] = {
        {u"EMPRESA DE PRUEBA S.A.", 'l', 10 + 40, 't', 10 + 3},
        {u"NIT: 900123456-7", 'l', 10 + 110, 't', 10 + 8},
        {u"NOMINA - ANTICIPOS SOBRE CESANTIAS", 'l', 10 + 40, 't', 10 + 11.97},
        {u"Página: 1", 'l', 10 + 170, 'm', 10 + 8 + 2},
        {u"Fecha: 06/05/2024", 'l', 10 + 170, 'm', 10 + 12 + 2},
        {u"Hora: 14:30:15", 'l', 10 + 170, 'm', 10 + 16 + 2},
        {u"Identificación", 'l', 10 + 0.41, 'b', 35 + 0.5 + 7},
        {u"Nro. Contrato", 'c', 10 + 80 + 10, 'b', 35 + 7.5},
        {u"Año Anterior", 'c', 10 + 100 + 10, 'b', 35 + 7.5},
        {u"Anticipo", 'c', 10 + 120 + 10, 'b', 35 + 7.5},
        {u"Liquidación", 'c', 10 + 140 + 7.5, 'b', 35 + 7.5},
        {u"Mensual", 'c', 10 + 180 + 7, 'b', 35 + 7.5},
        {u"1001", 'l', 10 + 0, 'm', 43 + 3},
        {u"ANA MARIA ROJAS", 'l', 10 + 20, 'm', 43 + 3},
        {u"1.000.000,00", 'r', 10 + 100 + 20, 'm', 43 + 3},
        {u"15/03/2024", 'c', 10 + 155 + 12.5, 'm', 43 + 3},
        {u"Concepto", 'l', 10 + 11, 'm', 49 + 1 + 2},
        {u"Nombre Concepto", 'l', 10 + 31.53, 'm', 49 + 3},
        {u"Valor Embargo", 'c', 10 + 116.25 + 12.5, 'm', 49 + 3},
        {u"120", 'l', 10 + 10.47, 't', 55 + 1},
        {u"ANTICIPO CESANTIAS", 'l', 10 + 31, 't', 55 + 1},
        {u"300.000,00", 'r', 10 + 115.72 + 25, 't', 55 + 1},
        {u"Total Embargo", 'l', 10 + 11, 'm', 67 + 3},
        {u"Número registros detalle:", 'r', 10 + 114 + 55, 't', 77 + 1},
        {u"Zentra: ZNmAntce", 'r', 10 + 40, 't', 265.4},
        {u"Usuario: PRUEBA", 'l', 10 + 60, 't', 265.4},
        {u"Zentra by Velora", 'l', 10 + 110, 't', 265.4},
        {u"Norvale", 'l', 10 + 160, 't', 265.4},
    };
    for (const Lugar& l : lugares) {
        const QString frase = QString::fromUtf16(l.frase);
        SCOPED_TRACE(frase.toStdString());
        const QRectF box = test::FindPhrase(words, 1, frase);
        ASSERT_FALSE(box.isNull()) << "not in the PDF";
        // Compares the edge by which the text is aligned, since the opposite one depends on the
        // width of the words in the font used. Any letter other than l or r is taken as centre,
        // and other than t or b as middle.
        const double x = l.borde == 'l' ? box.left() : l.borde == 'r' ? box.right() : box.center().x();
        const double y = l.vertical == 't' ? box.top() : l.vertical == 'b' ? box.bottom() : box.center().y();
        EXPECT_NEAR(x, l.x, 0.5);
        EXPECT_NEAR(y, l.y, 0.5);
    }
}

TEST_F(Pdf, AuthorSubjectAndFonts)
{
    d.Agregar({});
    const QString pdf = Exportar();
    const auto info = test::PdfInfo(pdf);
    EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("FastReport"));
    EXPECT_EQ(info.value(QStringLiteral("Subject")), QStringLiteral("FastReport PDF export"));
    EXPECT_EQ(info.value(QStringLiteral("Encrypted")), QStringLiteral("no"));
    // 612 x 792 points are 215.9 x 279.4 mm, the page height on which the layout's sums rest.
    EXPECT_EQ(info.value(QStringLiteral("Page size")), QStringLiteral("612 x 792 pts (letter)"));
    const QStringList fuentes = test::PdfFonts(pdf);
    ASSERT_FALSE(fuentes.isEmpty());
    // Looks for the name inside the font's name, because an embedded subset carries a prefix
    // before it. Liberation Sans has the same character widths as Arial, so texts wrap and align
    // alike with either.
    for (const QString& f : fuentes)
        EXPECT_TRUE(f.contains(QLatin1String("Arial")) || f.contains(QLatin1String("LiberationSans")))
            << f.toStdString();
}

// The document information and the XMP metadata say the same; PDF/A keeps both and declares itself.
TEST_F(Pdf, XmpMetadataAgreesAlsoInPdfA)
{
    d.Agregar({});
    d.Preparar();
    for (const bool pdfA : {false, true}) {
        SCOPED_TRACE(pdfA ? "PDF/A" : "PDF");
        // A copy of the definition's settings, changed for this export alone; both files come from
        // the same prepared pages and differ in the PDF/A switch.
        PdfExportSettings ajustes = d.Reporte().Definition().pdf;
        ajustes.pdfA = pdfA;
        const QString pdf = carpeta.filePath(pdfA ? QStringLiteral("a.pdf") : QStringLiteral("normal.pdf"));
        ASSERT_TRUE(d.Reporte().ExportToPdf(pdf, ajustes));
        const QString xmp = test::PdfMetadata(pdf);
        EXPECT_TRUE(
            xmp.contains(QStringLiteral("<dc:creator><rdf:Seq><rdf:li>FastReport</rdf:li></rdf:Seq></dc:creator>")));
        EXPECT_TRUE(xmp.contains(QStringLiteral(">FastReport PDF export</rdf:li>")));
        // Compared with the flag itself, so the mark must be there in PDF/A and must be missing in
        // the plain PDF.
        EXPECT_EQ(xmp.contains(QStringLiteral("<pdfaid:part>1</pdfaid:part>")), pdfA);
        const auto info = test::PdfInfo(pdf);
        EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("FastReport"));
        EXPECT_EQ(info.value(QStringLiteral("Creator")), QStringLiteral("Zentra"));
        EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
    }
}

TEST_F(Pdf, NoAdvancesPrintsHeadersAndASummaryOfZero)
{
    const QString pdf = Exportar();
    const auto words = test::PdfWords(pdf);
    EXPECT_FALSE(test::FindPhrase(words, 1, U(u"Identificación")).isNull());
    EXPECT_FALSE(test::FindPhrase(words, 1, QStringLiteral("NOMINA - ANTICIPOS SOBRE CESANTIAS")).isNull());
    EXPECT_EQ(Siguen(words, 1, U(u"Número registros detalle:")), QStringList{QStringLiteral("0")});
    EXPECT_FALSE(test::FindPhrase(words, 1, QStringLiteral("Zentra: ZNmAntce")).isNull());
}

// A half-transparent green picture of 40 x 20 made in memory, so the logo cases need no image
// file.
QByteArray Png()
{
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 0, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The type of `valor` chooses the way in: a QByteArray is handed over by a replaced data source,
// while text or null is stored in the company's row. `imagenes` is the number of images expected
// in the one-page PDF.
struct Logo {
    const char* nombre;
    QVariant valor;
    int imagenes;
};
// GoogleTest finds this by argument lookup and shows the case's name in its messages instead of
// dumping the bytes of the struct.
void PrintTo(const Logo& c, std::ostream* os) { *os << c.nombre; }

class CompanyLogo : public Pdf, public testing::WithParamInterface<Logo> {};

// A logo column holding the picture's bytes themselves: no text column of ours can store them (a
// NUL is refused), so the company's row comes through a source that hands the bytes over.
class LogoEnBytes : public IReportDataSource {
public:
    // Holds a reference to the wrapped source, which must outlive this object, but owns the bytes.
    LogoEnBytes(IReportDataSource& fila, QByteArray bytes) : m_fila(fila), m_bytes(std::move(bytes)) {}
    void First() override { m_fila.First(); }
    void Next() override { m_fila.Next(); }
    bool Eof() const override { return m_fila.Eof(); }
    bool KnowsFields() const override { return m_fila.KnowsFields(); }
    bool HasField(const QString& field) const override { return m_fila.HasField(field); }
    QVariant Value(const QString& field) const override
    {
        // Answers for the logo column whatever the case of the name asked, and passes every other
        // field on to the real row.
        return field.compare(QLatin1String("BMP_REPO"), Qt::CaseInsensitive) == 0 ? QVariant(m_bytes)
                                                                                  : m_fila.Value(field);
    }
    QString DisplayText(const QString& field) const override { return m_fila.DisplayText(field); }
    QString FormatSum(const QString& field, double sum) const override { return m_fila.FormatSum(field, sum); }

private:
    IReportDataSource& m_fila;
    QByteArray m_bytes;
};

TEST_P(CompanyLogo, IsDrawnOnlyWhenItIsAPicture)
{
    // Decided by the stored type, not the content: base64 of the same picture is text and goes
    // through the database.
    const bool bytes = GetParam().valor.typeId() == QMetaType::QByteArray;
    d.Empresa(QStringLiteral("EMPRESA DE PRUEBA S.A."), QStringLiteral("900123456-7"),
              bytes ? QVariant() : GetParam().valor);
    // Built in each case but plugged in only for bytes. It is declared before the export and lives
    // to the end of the test, because the report is given a bare pointer to it and reads the
    // company through it while preparing.
    LogoEnBytes fila(d.frxDBQryGnEmpre, GetParam().valor.toByteArray());
    if (bytes) d.Reporte().SetDataSet(QStringLiteral("QryGnEmpre"), &fila);
    d.Agregar({});
    const QString pdf = Exportar();
    EXPECT_EQ(static_cast<int>(test::PdfImagePages(pdf).size()), GetParam().imagenes);
    EXPECT_FALSE(test::FindPhrase(test::PdfWords(pdf), 1, QStringLiteral("EMPRESA DE PRUEBA S.A.")).isNull())
        << "the report goes on";
}

// The good cases give the same picture as base64, as base64 broken by a newline after 20
// characters, and as raw bytes. The bad ones fail at different steps: a plain sentence, base64
// that decodes to something that is no picture, and no value at all.
const Logo kLogos[] = {
    {"PngEnBase64", QString::fromLatin1(Png().toBase64()), 1},
    {"PngEnBase64ConSaltos",
     QString::fromLatin1(Png().toBase64(QByteArray::Base64Encoding)).insert(20, QLatin1Char('\n')), 1},
    {"BytesDelPng", Png(), 1},
    {"TextoQueNoEsImagen", QStringLiteral("esto no es una imagen"), 0},
    {"Base64QueNoEsImagen", QString::fromLatin1(QByteArray("GIF89a roto").toBase64()), 0},
    {"Nulo", QVariant(), 0},
};

// The names become part of the test names, which GoogleTest limits to letters, digits and
// underscores, hence no spaces in them.
INSTANTIATE_TEST_SUITE_P(Cases, CompanyLogo, testing::ValuesIn(kLogos),
                         [](const testing::TestParamInfo<Logo>& i) { return std::string(i.param.nombre); });

// One path that cannot be written and the reason expected for it. The temporary folder is known
// only when the test runs, so both texts carry a mark in its place.
struct Destino {
    const char* nombre;
    QString ruta;     // relative to the test's folder; "%" stands for it
    QString mensaje;  // after "No se puede escribir el archivo «RUTA»: "
};
void PrintTo(const Destino& c, std::ostream* os) { *os << c.nombre; }

class UnwritableDestination : public Pdf, public testing::WithParamInterface<Destino> {};

TEST_P(UnwritableDestination, GivesAClearMessageAndLeavesNothing)
{
    // Sets up the obstacles for two of the cases: a plain file used as if it were a folder, and a
    // folder that already has the name of the PDF.
    QFile(carpeta.filePath(QStringLiteral("archivo.txt"))).open(QIODevice::WriteOnly);
    QDir(carpeta.path()).mkdir(QStringLiteral("carpeta.pdf"));
    d.Agregar({});
    d.Preparar();
    const QString ruta = QString(GetParam().ruta).replace(QLatin1Char('%'), carpeta.path());
    // Listed after the obstacles are made and before the export, so archivo.txt is expected in
    // both lists and anything extra comes from the failed export. Folders are not listed.
    const QStringList antes = Archivos();
    // For the folder case the text reads: No se puede escribir el archivo «RUTA»: ese nombre es el
    // de una carpeta. The final full stop is added here and is not part of the case.
    EXPECT_EQ(Refusal([&] { d.Reporte().ExportToPdf(ruta); }),
              U(u"No se puede escribir el archivo «") + ruta + U(u"»: ") +
                  QString(GetParam().mensaje).replace(QLatin1Char('%'), carpeta.path()) + QLatin1Char('.'));
    EXPECT_FALSE(QFileInfo(ruta).isFile());
    EXPECT_EQ(Archivos(), antes) << "no file left beside it either";
}

// A path below a plain file is reported like one below a missing folder, naming the part that
// should have been the folder.
const Destino kDestinos[] = {
    {"CarpetaQueNoExiste", QStringLiteral("%/no/existe/anticipos.pdf"), U(u"la carpeta «%/no/existe» no existe")},
    {"DentroDeUnArchivo", QStringLiteral("%/archivo.txt/anticipos.pdf"), U(u"la carpeta «%/archivo.txt» no existe")},
    {"NombreDeUnaCarpeta", QStringLiteral("%/carpeta.pdf"), U(u"ese nombre es el de una carpeta")},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableDestination, testing::ValuesIn(kDestinos),
                         [](const testing::TestParamInfo<Destino>& i) { return std::string(i.param.nombre); });

TEST_F(Pdf, AFolderWithoutWritePermission)
{
    // Permission bits do not stop root, so the refusal has to come from the file system there, and
    // the test checks just the start of the message and that no file appears.
    if (::geteuid() == 0) {
        // root writes anywhere; a folder of a read-only file system refuses everyone.
        d.Agregar({});
        d.Preparar();
        const QString m = Refusal([this] { d.Reporte().ExportToPdf(QStringLiteral("/proc/anticipos.pdf")); });
        EXPECT_TRUE(m.startsWith(U(u"No se puede escribir el archivo «/proc/anticipos.pdf»: "))) << m.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/anticipos.pdf")));
        return;
    }
    QDir(carpeta.path()).mkdir(QStringLiteral("cerrada"));
    const QString cerrada = carpeta.filePath(QStringLiteral("cerrada"));
    // Reading and entering stay allowed and writing does not, so the folder exists for the export
    // but no file can be created in it.
    QFile::setPermissions(cerrada, QFile::ReadOwner | QFile::ExeOwner);
    d.Agregar({});
    d.Preparar();
    const QString m = Refusal([&] { d.Reporte().ExportToPdf(cerrada + QStringLiteral("/anticipos.pdf")); });
    EXPECT_TRUE(m.endsWith(U(u"no tiene permiso para escribir en la carpeta «") + cerrada + U(u"».")))
        << m.toStdString();
    // Write permission comes back before the fixture removes its temporary folder, since deleting
    // anything inside would need it.
    QFile::setPermissions(cerrada, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QDir(cerrada).isEmpty());
}

// A file already under the name is replaced only when its permission bits let this process write
// it, also when the process is its owner or root (root may write anything; a read-only file must
// stay). The new file keeps the old one's permissions.
TEST_F(Pdf, AFileTheUserMayNotWriteIsRefusedNotReplaced)
{
    // Each case gives the old file's permissions, its owner and whether the export may replace it.
    // In the cases of another owner what counts is the bit for others: with read alone the file is
    // kept, with write it is replaced.
    const struct {
        const char* nombre;
        QFile::Permissions permisos;
        bool ajeno;  // owned by another user (root only)
        bool reemplaza;
    } casos[] = {
        {"mine, read-only", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, false, false},
        {"mine, writable", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther, false, true},
        {"mine, for me alone", QFile::ReadOwner | QFile::WriteOwner, false, true},
        {"another's, others may not write", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, true, false},
        {"another's, others may write", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther,
         true, true},
    };
    d.Agregar({});
    d.Preparar();
    const QString path = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.ajeno && ::geteuid() != 0) continue;  // only root can give a file away
        // Starts each case with a new file. A read-only one left by the case before can still be
        // removed, because deleting depends on the folder's permissions and not on the file's.
        QFile::remove(path);
        {
            QFile anterior(path);
            ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
            anterior.write("el reporte de ayer");
        }
        // Set after the old text is written and the file closed, as a file without the write bit
        // could not be opened for writing by an ordinary user.
        ASSERT_TRUE(QFile::setPermissions(path, c.permisos));
        if (c.ajeno) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        const QString m = Refusal([&] { d.Reporte().ExportToPdf(path); });
        // Opened after the export, so it reads whatever stands under the name now: a new PDF,
        // known by its first five bytes, or the old text.
        QFile archivo(path);
        ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
        if (c.reemplaza) {
            EXPECT_EQ(m, QString());
            EXPECT_EQ(archivo.read(5), QByteArray("%PDF-"));
        } else {
            EXPECT_EQ(m,
                      U(u"No se puede escribir el archivo «") + path + U(u"»: es de solo lectura y no se reemplaza."));
            EXPECT_EQ(archivo.readAll(), QByteArray("el reporte de ayer")) << "the file stays as it was";
        }
        // Owner, group and others (QFile adds the bits of the user running the test).
        const QFile::Permissions bits = QFile::Permissions(0x7077);
        EXPECT_EQ(QFile::permissions(path) & bits, c.permisos & bits) << "its permissions stay";
        EXPECT_EQ(Archivos(), QStringList{QStringLiteral("anticipos.pdf")}) << "nothing left beside it";
    }
}

// A disk that fills up while the PDF is written: the message names the folder whose disk is full,
// the file already there stays as it was and nothing is left beside it.
TEST_F(Pdf, AFullDiskIsNamedAndLeavesTheOldFile)
{
    const test::TinyDisk disco(64);
    // Without the small disk there is nothing to fill up, so the test is skipped with the reason
    // and not failed.
    if (!disco.Mounted()) GTEST_SKIP() << disco.Why().toStdString();
    const QString path = disco.FilePath(QStringLiteral("anticipos.pdf"));
    {
        // The inner scope closes the old file, and so writes its text out, before the export
        // starts to fill the disk.
        QFile anterior(path);
        ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
        anterior.write("el reporte de ayer");
    }
    // 150 advances of three lines take 6000 mm of bands, some 27 pages or more, to make a PDF too
    // large for the small disk.
    d.AgregarVarios(150, 3);
    d.Preparar();
    EXPECT_EQ(Refusal([&] { d.Reporte().ExportToPdf(path); }),
              U(u"No se puede escribir el archivo «") + path + U(u"»: el disco de la carpeta «") + disco.Path()
                  + U(u"» está lleno."));
    QFile anterior(path);
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    EXPECT_EQ(anterior.readAll(), QByteArray("el reporte de ayer"));
    // The listing includes hidden files, so a half-written file under a dotted name would show up
    // here.
    EXPECT_EQ(QDir(disco.Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("anticipos.pdf")});
    const QFileInfo libre(disco.Path());
    EXPECT_TRUE(libre.isDir());
}

// An export killed half-way (a process of its own): nothing of it is ever visible when the file is
// written unnamed; written under a passing name, that file stays only until the next export to the
// folder, which never removes the file of an export still running.
TEST(KilledExport, LeavesNothingBehindAfterTheNextExport)
{
    // The two ways of writing, asked of the child by its second argument. The visible one leaves a
    // file that must be cleaned up later; the other shows nothing in the folder until it is
    // complete.
    const struct {
        const char* nombre;
        const char* modo;
        bool visible;  // the half-written file shows in the folder while the export runs
    } casos[] = {{"unnamed until complete", "hidden", false}, {"under a passing name", "named", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QTemporaryDir carpeta;
        const QString path = carpeta.filePath(QStringLiteral("anticipos.pdf"));
        // Reads the folder anew at each call, because the test compares its content at four
        // moments.
        const auto archivos = [&] {
            return QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        QProcess hijo;
        hijo.start(QString::fromUtf8(EXPORT_CHILD_PATH), {path, QString::fromLatin1(c.modo)});
        // The child's first output is the signal that it stands halfway, and must be the word
        // mitad. Waiting for it, up to two minutes, makes sure that the folder is looked at during
        // the export and not before it.
        ASSERT_TRUE(hijo.waitForReadyRead(120000))
            << "the export reaches its middle: " << hijo.readAllStandardError().toStdString();
        EXPECT_EQ(hijo.readAllStandardOutput().trimmed(), QByteArray("mitad"));
        const QStringList aMitad = archivos();
        EXPECT_EQ(aMitad.size(), c.visible ? 1 : 0) << aMitad.join(u' ').toStdString();
        EXPECT_FALSE(aMitad.contains(QStringLiteral("anticipos.pdf"))) << "nothing under the name yet";

        // Another export to the folder while this one runs leaves its file alone.
        rt::DatosReporte d;
        d.Agregar({});
        d.Preparar();
        const QString otro = carpeta.filePath(QStringLiteral("otro.pdf"));
        ASSERT_TRUE(d.Reporte().ExportToPdf(otro));
        // The new PDF adds one file to what was there: 0 + 1 unnamed, 1 + 1 under a passing name.
        // Fewer would mean that the running child's file had been removed.
        EXPECT_EQ(archivos().size(), aMitad.size() + 1) << archivos().join(u' ').toStdString();

        // On Unix a kill cannot be caught, so the child runs no cleanup of its own. The wait must
        // follow: until the process has ended, its file still counts as belonging to a running
        // export.
        hijo.kill();
        ASSERT_TRUE(hijo.waitForFinished(120000));
        EXPECT_EQ(archivos().size(), aMitad.size() + 1) << "a killed export cleans nothing up itself";

        ASSERT_TRUE(d.Reporte().ExportToPdf(path));
        // Names are listed in order, so this holds exactly the two finished PDFs and no passing
        // name.
        EXPECT_EQ(archivos(), (QStringList{QStringLiteral("anticipos.pdf"), QStringLiteral("otro.pdf")}))
            << "the next export to the folder removed what the killed one left";
        EXPECT_EQ(test::PdfInfo(path).value(QStringLiteral("Pages")), QStringLiteral("1"));
    }
}

TEST_F(Pdf, ACancelledExportLeavesNothingAndKeepsTheOldFile)
{
    d.AgregarVarios(30, 3);
    d.Preparar();
    const QString path = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    int vistas = 0;
    // The export goes on while the callback returns true. It returns false once two pages are
    // done, and `vistas` still being 2 afterwards shows that it was not called again with a later
    // page.
    EXPECT_FALSE(d.Reporte().ExportToPdf(path, [&vistas](int hechas, int) {
        vistas = hechas;
        return hechas < 2;
    }));
    EXPECT_EQ(vistas, 2);
    EXPECT_TRUE(Archivos().isEmpty()) << Archivos().join(QLatin1Char(' ')).toStdString();

    {
        QFile anterior(path);
        ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
        anterior.write("el reporte de ayer");
    }
    // Refuses at the first call, this time with a file already under the name, which must come
    // through with its text unchanged.
    EXPECT_FALSE(d.Reporte().ExportToPdf(path, [](int, int) { return false; }));
    QFile anterior(path);
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    EXPECT_EQ(anterior.readAll(), QByteArray("el reporte de ayer"));
    EXPECT_EQ(Archivos(), QStringList{QStringLiteral("anticipos.pdf")});
}

// An export of a report not prepared is laid out and written page by page; what it writes is what
// the prepared pages give: the same pages, the same words at the same places, the page numbers
// included. One page, a page broken before an advance's total, several pages of three lines each.
struct Tanda {
    int anticipos;
    int lineas;
    int paginas;  // at least
};

class StreamedExport : public Pdf, public testing::WithParamInterface<Tanda> {};

TEST_P(StreamedExport, WritesWhatThePreparedPagesGive)
{
    const Tanda t = GetParam();
    d.AgregarVarios(t.anticipos, t.lineas);
    // Opened but not prepared, which is what makes this export stream. The order of the two
    // exports matters: once Preparar has run, the second one takes the prepared pages.
    d.Abrir();
    const QString enFlujo = carpeta.filePath(QStringLiteral("en-flujo.pdf"));
    ASSERT_TRUE(d.Reporte().ExportToPdf(enFlujo));
    ASSERT_FALSE(d.Reporte().Prepared()) << "the export went through the prepared pages";
    d.Preparar();
    const QString preparado = carpeta.filePath(QStringLiteral("preparado.pdf"));
    ASSERT_TRUE(d.Reporte().ExportToPdf(preparado));

    const int paginas = d.Reporte().PreparedPages().PageCount();
    EXPECT_GE(paginas, t.paginas);
    EXPECT_EQ(test::PdfInfo(enFlujo).value(QStringLiteral("Pages")), QString::number(paginas));
    // One string per word with its page, left and top, rounded to a tenth of a millimetre, so a
    // word at 50.04 and 13.02 on page 1 starts with 1 50.0 13.0. Comparing the lists checks the
    // order of the words as well.
    const auto palabras = [](const QString& pdf) {
        QStringList out;
        for (const test::PdfWord& w : test::PdfWords(pdf))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(w.page)
                       .arg(w.boxMm.left(), 0, 'f', 1)
                       .arg(w.boxMm.top(), 0, 'f', 1)
                       .arg(w.text);
        return out;
    };
    const QStringList esperadas = palabras(preparado);
    // Two empty lists would be equal, so the comparison needs words to compare.
    ASSERT_FALSE(esperadas.isEmpty());
    EXPECT_EQ(palabras(enFlujo), esperadas);
    const auto words = test::PdfWords(enFlujo);
    for (int p = 1; p <= paginas; ++p)
        EXPECT_EQ(Siguen(words, p, U(u"Página:")), QStringList{QString::number(p)}) << "page " << p;
}

// One advance fits on a page; eight of 28 mm need 224 against 222.4 and break before the last;
// thirty of 40 mm run over several pages.
const Tanda kTandas[] = {{1, 1, 1}, {8, 1, 2}, {30, 3, 3}};

// Joins the numbers with an x, as in 8x1, because a test name may not hold a comma or a space.
INSTANTIATE_TEST_SUITE_P(Cases, StreamedExport, testing::ValuesIn(kTandas), [](const testing::TestParamInfo<Tanda>& i) {
    return std::to_string(i.param.anticipos) + "x" + std::to_string(i.param.lineas);
});

// A streamed export cancelled midway leaves nothing under the name, and a file already there as it
// was.
TEST_F(Pdf, ACancelledStreamedExportKeepsTheOldFile)
{
    d.AgregarVarios(30, 3);
    // No Preparar here, so pages are laid out while the file is written and the cancel falls in
    // the middle of both.
    d.Abrir();
    const QString path = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    {
        QFile anterior(path);
        ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
        anterior.write("el reporte de ayer");
    }
    int vistas = 0;
    EXPECT_FALSE(d.Reporte().ExportToPdf(path, [&vistas](int hechas, int) {
        vistas = hechas;
        return hechas < 2;
    }));
    EXPECT_EQ(vistas, 2);
    // A cancelled stream must not leave the report looking prepared, since its pages were not all
    // laid out.
    EXPECT_FALSE(d.Reporte().Prepared());
    QFile anterior(path);
    ASSERT_TRUE(anterior.open(QIODevice::ReadOnly));
    EXPECT_EQ(anterior.readAll(), QByteArray("el reporte de ayer"));
    EXPECT_EQ(Archivos(), QStringList{QStringLiteral("anticipos.pdf")});
}

}  // namespace
