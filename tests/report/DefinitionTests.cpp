/*
 * Checks what the definition reader refuses and what it gives back. Most cases are rows of a
 * table: a small report text with one fault is read from bytes, and the message must name the line
 * of the fault and the reason. The texts come from two helpers that keep line numbers fixed, so
 * their layout and the expected lines have to change together. The remaining tests load by path: a
 * missing file, a failed load over a good definition, and the advance report with its variables,
 * settings and bands.
 */
#include "Error.h"
#include "ReportDefinitionReader.h"
#include "ReportFixture.h"
#include <gtest/gtest.h>

using namespace zentra;
using rt::U;
using zentra::test::Refusal;
using zentra::test::Thrown;

namespace {

// Lines 1-5 of every case; what a case adds starts on line 6.
QString Definicion(const QString& cuerpo, const QString& encabezado = QString())
{
    return QStringLiteral("<report name=\"r\">\n"
                          "  <page width=\"100\" height=\"100\" left=\"5\" top=\"5\" right=\"5\" bottom=\"5\"/>\n"
                          "  <datasets><dataset name=\"Ds\"/></datasets>\n"
                          "  <variables><group name=\" G\"><variable name=\"gV\"/></group></variables>\n"
                          "  %1<band name=\"M\" type=\"masterData\" height=\"5\" dataset=\"Ds\"><text left=\"0\" "
                          "top=\"0\" width=\"9\" height=\"5\">[Ds.\"F\"]</text></band>\n")
               .arg(encabezado)
        + cuerpo + QStringLiteral("\n</report>\n");
}

QString Texto(const QString& contenido)
{
    return QStringLiteral("  <band name=\"S\" type=\"reportSummary\" height=\"5\"><text left=\"0\" top=\"0\" "
                          "width=\"9\" height=\"5\">")
        + contenido + QStringLiteral("</text></band>");
}

// One faulty definition. The name becomes part of the test's name, so it must be unique in the
// table and hold only letters, digits and underscores.
struct CasoFallido {
    const char* nombre;
    QString xml;
    // Counted from 1 over the whole text, heading lines included.
    int linea;
    QString mensaje;  // part of the message
};
// GoogleTest finds this by the argument's type and shows the case's name instead of the bytes of
// the structure.
void PrintTo(const CasoFallido& c, std::ostream* os) { *os << c.nombre; }

class FailedDefinition : public testing::TestWithParam<CasoFallido> {};

TEST_P(FailedDefinition, NamesTheLineAndTheReason)
{
    const CasoFallido& c = GetParam();
    // The file name given here is only a label for the message; nothing is read from disk.
    const QString m =
        Refusal([&c] { ReportDefinitionReader::ReadBytes(c.xml.toUtf8(), QStringLiteral("prueba.xml")); });
    // An empty message means nothing was refused. Stopping here keeps the two text checks below
    // from adding failures that say less.
    ASSERT_FALSE(m.isEmpty()) << "the definition loaded";
    EXPECT_TRUE(m.startsWith(U(u"Error en la definición del reporte «prueba.xml», línea ") + QString::number(c.linea)
                             + QStringLiteral(":")))
        << m.toStdString();
    EXPECT_TRUE(m.contains(c.mensaje)) << m.toStdString();
}

const CasoFallido kFallidos[] = {
    {"XmlMalFormado", Definicion(QStringLiteral("  <band name=\"S\" type=\"reportSummary\" height=\"5\">\n</report>")),
     7, U(u"no está bien formado")},
    {"RaizEquivocada", QStringLiteral("<reporte name=\"r\"/>"), 1, U(u"el elemento raíz debe ser «report»")},
    {"SinPagina", QStringLiteral("<report name=\"r\">\n</report>"), 1, U(u"falta el elemento «page»")},
    {"ElementoDesconocido", Definicion(QStringLiteral("  <banda name=\"X\"/>")), 6, U(u"elemento desconocido «banda»")},
    {"AtributoDesconocido",
     Definicion(QStringLiteral("  <band name=\"S\" type=\"reportSummary\" height=\"5\" colour=\"red\"/>")), 6,
     U(u"«band» no tiene el atributo «colour»")},
    {"FaltaLaAltura", Definicion(QStringLiteral("  <band name=\"S\" type=\"reportSummary\"/>")), 6,
     U(u"falta el atributo «height»")},
    {"AlturaNoNumerica", Definicion(QStringLiteral("  <band name=\"S\" type=\"reportSummary\" height=\"cinco\"/>")), 6,
     U(u"«height» debe ser un número")},
    {"ClaseDeBandaDesconocida", Definicion(QStringLiteral("  <band name=\"S\" type=\"titulo\" height=\"5\"/>")), 6,
     U(u"no admite «titulo»")},
    {"AlineacionDesconocida",
     Definicion(
         QStringLiteral("  <band name=\"S\" type=\"reportSummary\" height=\"5\"><text left=\"0\" top=\"0\" width=\"9\" "
                        "height=\"5\" align=\"middle\">x</text></band>")),
     6, U(u"«align» no admite «middle»")},
    {"CorcheteSinCerrar", Definicion(Texto(QStringLiteral("Total: [Ds.\"F\""))), 6, U(u"falta el «]»")},
    {"CorchetesVacios", Definicion(Texto(QStringLiteral("[ ]"))), 6, U(u"sin expresión")},
    {"CorcheteDentroDeOtro", Definicion(Texto(QStringLiteral("[[PAGE#]]"))), 6, U(u"se abre dentro de otro")},
    {"ConjuntoDesconocido", Definicion(Texto(QStringLiteral("[Otro.\"F\"]"))), 6,
     U(u"«Otro» no está entre los conjuntos de datos")},
    {"VariableNoDeclarada", Definicion(Texto(QStringLiteral("[gX]"))), 6, U(u"«gX» no es una variable del reporte")},
    {"FuncionDesconocida", Definicion(Texto(QStringLiteral("[AVG(M)]"))), 6, U(u"la función «AVG» no existe")},
    {"SumaSinBanda", Definicion(Texto(QStringLiteral("[SUM(&lt;Ds.\"F\">)]"))), 6,
     U(u"SUM necesita un campo y una banda")},
    {"SumaDeBandaInexistente", Definicion(Texto(QStringLiteral("[SUM(&lt;Ds.\"F\">,Nada)]"))), 6,
     U(u"SUM se refiere a la banda «Nada», que no existe")},
    {"CuentaDeBandaQueNoEsDeDatos",
     Definicion(QStringLiteral("  <band name=\"PH\" type=\"pageHeader\" height=\"5\"/>\n")
                + Texto(QStringLiteral("[COUNT(PH)]"))),
     7, U(u"COUNT se refiere a «PH», que no es una banda de datos")},
    {"AngulosDesparejos", Definicion(Texto(QStringLiteral("[&lt;Ds.\"F\"]"))), 6, U(u"no se corresponden")},
    {"DetalleSinMaestra",
     Definicion(QStringLiteral("  <band name=\"D\" type=\"detailData\" height=\"5\" dataset=\"Ds\" master=\"X\"/>")), 6,
     U(u"sigue a «X»")},
    {"BandaRepetida", Definicion(QStringLiteral("  <band name=\"M\" type=\"reportSummary\" height=\"5\"/>")), 6,
     U(u"la banda «M» se declara dos veces")},
    {"GrupoSinBandaDeDatos",
     Definicion(
         QStringLiteral("  <band name=\"G\" type=\"groupHeader\" height=\"5\" condition='Ds.\"F\"' data=\"S\"/>")),
     6, U(u"agrupa «S», que no es una banda de datos")},
    {"CondicionConCorchetes",
     Definicion(
         QStringLiteral("  <band name=\"G\" type=\"groupHeader\" height=\"5\" condition='[Ds.\"F\"]' data=\"M\"/>")),
     6, U(u"se escribe sin corchetes")},
    {"GrosorEnPuntos",
     Definicion(
         QStringLiteral("  <band name=\"S\" type=\"reportSummary\" height=\"5\"><line left=\"0\" top=\"0\" width=\"9\" "
                        "height=\"0\" thickness=\"2pt\"/></band>")),
     6, U(u"el grosor «2pt» no es válido")},
    {"GuionPropio", Definicion(QString(), QStringLiteral("<engine><script>begin end.</script></engine>\n  ")), 5,
     U(u"no puede llevar un guion propio")},
    {"ExportacionConEsquema",
     Definicion(QString(), QStringLiteral("<engine><pdfExport outline=\"true\"/></engine>\n  ")), 5,
     U(u"no admite «outline» activado")},
    {"BotonDesconocido",
     Definicion(QString(), QStringLiteral("<engine><preview buttons=\"print design\"/></engine>\n  ")), 5,
     U(u"no tiene el botón «design»")},
};

// Without this function the cases would be numbered, and adding a row in the middle would rename
// those after it.
INSTANTIATE_TEST_SUITE_P(Cases, FailedDefinition, testing::ValuesIn(kFallidos),
                         [](const testing::TestParamInfo<CasoFallido>& i) { return std::string(i.param.nombre); });

TEST(Definition, AFileThatDoesNotExist)
{
    // The error itself is kept here, not just its text, because the code is checked too. With no
    // file there is no line to name, and the message carries the full path.
    const Error e = Thrown([] { ReportDefinitionReader::ReadFile(QStringLiteral("/no/existe/frxReporte.xml")); });
    EXPECT_EQ(e.Message(), U(u"No se encuentra la definición del reporte «/no/existe/frxReporte.xml»."));
    EXPECT_EQ(e.Code(), ErrorCode::NotFound);
}

TEST(Definition, AFailedDefinitionKeepsThePreviousOne)
{
    TfrxReport reporte(nullptr, QStringLiteral("frxReporte"));
    reporte.LoadFromResource(QStringLiteral(":/report/frxReporte.xml"));
    // The good definition has to be loaded first: the checks below prove that the failed load
    // neither cleared nor replaced it.
    EXPECT_THROW(reporte.LoadFromFile(QStringLiteral("/no/existe.xml")), Error);
    EXPECT_TRUE(reporte.Loaded());
    EXPECT_EQ(reporte.Definition().name, QStringLiteral("frxReporte"));
}

// What the advance report declares that no page shows: its variables and engine settings.
TEST(Definition, TheAdvanceReportDeclaresItsVariablesAndSettings)
{
    const ReportDefinition d = ReportDefinitionReader::ReadFile(QStringLiteral(":/report/frxReporte.xml"));
    // An assertion that stops the test, since the groups are indexed below and a shorter list
    // would be read past its end.
    ASSERT_EQ(d.variableGroups.size(), 2u);
    // The leading space belongs to the name, so a reader that trimmed attributes would fail here.
    EXPECT_EQ(d.variableGroups[0].name, QStringLiteral(" Globales"));
    EXPECT_EQ(
        d.variableGroups[0].variables,
        QStringList({QStringLiteral("gStCodUsua"), QStringLiteral("gStDateFormat"), QStringLiteral("gStNomProg")}));
    EXPECT_EQ(d.variableGroups[1].name, QStringLiteral(" Reporte"));
    EXPECT_EQ(d.variableGroups[1].variables, QStringList({QStringLiteral("gSmCodEmpr")}));
    EXPECT_EQ(d.dataSets,
              QStringList({QStringLiteral("QryGnEmpre"), QStringLiteral("QryNmAntce"), QStringLiteral("QryNmDAntc")}));
    EXPECT_FALSE(d.preview.allowEdit);
    EXPECT_EQ(d.preview.zoomPercent, 100);
    EXPECT_EQ(d.preview.buttons.size(), 12);
    EXPECT_EQ(d.printer, QStringLiteral("Por defecto"));
    // Trimmed first, so a script element holding only blanks or line breaks counts as no script.
    EXPECT_TRUE(d.script.trimmed().isEmpty());
    EXPECT_EQ(d.valueEvent, QStringLiteral("frxReporteGetValue"));
    EXPECT_EQ(d.pdf.quality, 95);
    // Flags expected on are joined with and, those expected off with or. One wrong flag fails its
    // line, but the failure does not tell which flag it was.
    EXPECT_TRUE(d.pdf.useFileCache && d.pdf.showProgress && d.pdf.htmlTags);
    EXPECT_FALSE(d.pdf.overwritePrompt || d.pdf.transparency || d.pdf.pdfA);
    EXPECT_TRUE(d.pdf.allowPrint && d.pdf.allowModify && d.pdf.allowCopy && d.pdf.allowAnnotate);
    // Joining name and height into one string lets a single comparison cover the number of bands,
    // their order, their names and their heights. A whole height prints without decimals, as in
    // PageHeader1=25.
    QStringList bandas;
    for (const auto& b : d.bands) bandas << b.name + QLatin1Char('=') + QString::number(b.heightMm);
    EXPECT_EQ(bandas.join(QLatin1Char(' ')),
              QStringLiteral("PageHeader1=25 ColumnHeader1=8 MasterData1=6 GroupHeader1=6 DetailData1=6 "
                             "GroupFooter1=10 ReportSummary1=6 PageFooter1=4"));
    // The width is a computed floating-point value, so the comparison allows the few last-digit
    // units that rounding may leave.
    EXPECT_DOUBLE_EQ(d.page.BandWidthMm(), 195.9);
}

}  // namespace
