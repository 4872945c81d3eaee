/*
 * Checks the prepared document apart from any PDF: its layout as text against a golden file, and
 * its file format in both directions. A document saved and loaded must give the same text and
 * picture. Files that are foreign, empty, cut, of another version or holding a damaged primitive
 * must be refused with an exact message. The refusal tests write their own file into a temporary
 * folder and load it from there.
 */
#include "Error.h"
#include "ReportFixture.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentra;
using rt::U;
using zentra::test::Refusal;

namespace {

QString Golden() { return QString::fromUtf8(REPORT_GOLDEN_DIR) + QStringLiteral("/advance_report.txt"); }

// A layout change shows here without any PDF. ZENTRA_UPDATE_GOLDEN=1 rewrites the file after a
// change that is meant.
TEST(Document, TheAdvanceReportAsLaidOut)
{
    rt::DatosReporte d;
    d.AgregarDatosFijos();
    const QString actual = d.Preparar().ToText();
    // An unset or non-numeric variable reads as 0, so only the value 1 rewrites. The skip also
    // leaves the test, so a run that rewrote the file is not reported as a pass.
    if (qEnvironmentVariableIntValue("ZENTRA_UPDATE_GOLDEN") == 1) {
        QFile out(Golden());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
        GTEST_SKIP() << "golden file rewritten";
    }
    QFile in(Golden());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << Golden().toStdString();
    const QStringList esperadas = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    const QStringList obtenidas = actual.split(QLatin1Char('\n'));
    // Runs to the longer of the two lists; value() gives an empty string past the end, so no index
    // is out of range. It stops at the first difference, because one shifted line would make the
    // rest differ too.
    for (qsizetype i = 0; i < std::max(esperadas.size(), obtenidas.size()); ++i)
        ASSERT_EQ(obtenidas.value(i), esperadas.value(i)) << "line " << i + 1 << " of " << Golden().toStdString();
}

TEST(Document, SavedAndLoadedAgainIsTheSame)
{
    rt::DatosReporte d;
    d.AgregarDatosFijos();
    d.AgregarVarios(20, 2);
    const ReportDocument& doc = d.Preparar();
    QTemporaryDir carpeta;
    const QString path = carpeta.filePath(QStringLiteral("anticipos.zrp"));
    doc.SaveToFile(path);
    const ReportDocument leido = ReportDocument::LoadFromFile(path);
    // More than one page is needed for the picture count below to mean anything: with a single
    // page, one stored logo would prove no sharing.
    EXPECT_GT(leido.PageCount(), 1);
    EXPECT_EQ(leido.ToText(), doc.ToText());
    ASSERT_EQ(leido.ImageCount(), 1) << "the logo is kept once";
    EXPECT_EQ(leido.Image(0).size(), doc.Image(0).size());
}

struct Danado {
    const char* nombre;
    QByteArray contenido;  // "*" stands for a good prepared report's first 300 bytes
    QString mensaje;
};
void PrintTo(const Danado& c, std::ostream* os) { *os << c.nombre; }

class UnreadablePreparedReport : public testing::TestWithParam<Danado> {};

TEST_P(UnreadablePreparedReport, SaysWhatIsWrong)
{
    QByteArray bytes = GetParam().contenido;
    // The marker is replaced by a real report cut at 300 bytes. The start stays intact, so the
    // loader recognizes the file and fails later, for missing content.
    if (bytes == "*") {
        rt::DatosReporte d;
        d.AgregarDatosFijos();
        QTemporaryDir tmp;
        d.Preparar().SaveToFile(tmp.filePath(QStringLiteral("r.zrp")));
        QFile f(tmp.filePath(QStringLiteral("r.zrp")));
        f.open(QIODevice::ReadOnly);
        bytes = f.readAll().left(300);
    }
    QTemporaryDir carpeta;
    const QString path = carpeta.filePath(QStringLiteral("r.zrp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the buffered bytes; loading before that could find an empty file.
    f.close();
    // The whole message is compared, and it names the file without its folder, so the name r.zrp
    // here and in the table must agree.
    EXPECT_EQ(Refusal([&path] { ReportDocument::LoadFromFile(path); }), GetParam().mensaje);
}

const Danado kDanados[] = {
    {"NoEsUnReporte", QByteArray("%PDF-1.4 esto es otra cosa"),
     U(u"El archivo no es un reporte preparado de Zentra: «r.zrp».")},
    {"Vacio", QByteArray(), U(u"El archivo no es un reporte preparado de Zentra: «r.zrp».")},
    {"Cortado", QByteArray("*"), U(u"El reporte preparado está dañado o incompleto: «r.zrp».")},
    {"OtraVersion", QByteArray::fromHex("5a52505400090000"),
     U(u"El reporte preparado es de una versión (9) que este programa no lee: «r.zrp».")},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnreadablePreparedReport, testing::ValuesIn(kDanados),
                         [](const testing::TestParamInfo<Danado>& i) { return std::string(i.param.nombre); });

// A primitive read back must be of a kind this program knows and refer to what the file holds.
struct PrimitivaDanada {
    const char* nombre;
    // A plain byte, so that a case can hold a value the enumeration does not have, such as 200.
    quint8 clase;
    qint32 indice;  // of the style or the picture it refers to
};
void PrintTo(const PrimitivaDanada& c, std::ostream* os) { *os << c.nombre; }

class DamagedPrimitive : public testing::TestWithParam<PrimitivaDanada> {};

TEST_P(DamagedPrimitive, MakesThePreparedReportDamaged)
{
    ReportDocument doc;
    // The only style of the document, and no picture is added. That is what makes index 5 wrong
    // for a text and index 0 wrong for a picture.
    const int estilo = doc.AddStyle({QStringLiteral("Arial"), 8.25, false, false, 0xff000000});
    ReportDocument::Item bueno;
    bueno.text = QStringLiteral("Total Embargo");
    bueno.index = estilo;
    ReportDocument::Item malo;
    malo.kind = static_cast<ReportDocument::Kind>(GetParam().clase);
    malo.index = GetParam().indice;
    malo.text = QStringLiteral("x");
    ReportDocument::Page& pagina = doc.AddPage(QSizeF(215.9, 279.4));
    pagina.items = {bueno, malo};
    QTemporaryDir carpeta;
    const QString path = carpeta.filePath(QStringLiteral("r.zrp"));
    doc.SaveToFile(path);
    EXPECT_EQ(Refusal([&path] { ReportDocument::LoadFromFile(path); }),
              U(u"El reporte preparado está dañado o incompleto: «r.zrp»."));
    // The control: the same document without the bad primitive must load, which shows that the
    // refusal came from that primitive and not from the page or the good text.
    pagina.items = {bueno};
    doc.SaveToFile(path);
    EXPECT_EQ(ReportDocument::LoadFromFile(path).ToText(), doc.ToText()) << "the same file without it reads back";
}

const PrimitivaDanada kPrimitivas[] = {
    {"DeUnaClaseDesconocida", 200, 0},
    {"TextoSinSuEstilo", static_cast<quint8>(ReportDocument::Kind::Text), 5},
    {"ImagenSinSuImagen", static_cast<quint8>(ReportDocument::Kind::Picture), 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPrimitive, testing::ValuesIn(kPrimitivas),
                         [](const testing::TestParamInfo<PrimitivaDanada>& i) { return std::string(i.param.nombre); });

}  // namespace
