/*
 * Checks the expressions in brackets from definition to printed text. Each test builds a small
 * definition around one or two texts, gives it to a report whose data sets hold two fixed
 * advances, prepares it and reads the texts of the first page. One table covers what expressions
 * give on the first row, a separate test covers the totals in the summary, and another table
 * covers faults that show only when the definition meets the data.
 */
#include "Error.h"
#include "ReportDefinitionReader.h"
#include "ReportFixture.h"
#include <gtest/gtest.h>

using namespace zentra;
using rt::U;
using zentra::test::Refusal;

namespace {

// A report of one text in the advance band (first row: advance 1 of 500,000.00 with two lines of
// 300,000.00 and 200,000.00) and, optionally, one in the summary.
ReportDefinition UnTexto(const QString& enBanda, const QString& enResumen = QString(),
                         const QString& variables = QString())
{
    QString xml =
        QStringLiteral(
            "<report name=\"prueba\">\n"
            "  <page width=\"215.9\" height=\"279.4\" left=\"10\" top=\"10\" right=\"10\" bottom=\"10\"/>\n"
            "  <datasets><dataset name=\"QryGnEmpre\"/><dataset name=\"QryNmAntce\"/><dataset "
            "name=\"QryNmDAntc\"/></datasets>\n"
            "  <variables><group name=\" Globales\"><variable name=\"gStNomProg\"/><variable name=\"gStCodUsua\"/>"
            "<variable name=\"gstnomprog\"/><variable name=\"gStDateFormat\"/>%1</group></variables>\n"
            "  <band name=\"MasterData1\" type=\"masterData\" height=\"6\" dataset=\"QryNmAntce\">\n"
            "    <text left=\"0\" top=\"0\" width=\"190\" height=\"6\" wrap=\"false\">%2</text>\n"
            "  </band>\n"
            "  <band name=\"DetailData1\" type=\"detailData\" height=\"6\" dataset=\"QryNmDAntc\" "
            "master=\"MasterData1\"/>\n")
            .arg(variables, enBanda);
    // Without a summary text the band is left out altogether, so the page holds just the texts of
    // the advances.
    if (!enResumen.isEmpty())
        xml += QStringLiteral("  <band name=\"ReportSummary1\" type=\"reportSummary\" height=\"6\">\n"
                              "    <text left=\"0\" top=\"0\" width=\"190\" height=\"6\" wrap=\"false\">%1</text>\n"
                              "  </band>\n")
                   .arg(enResumen);
    xml += QStringLiteral("</report>\n");
    return ReportDefinitionReader::ReadBytes(xml.toUtf8(), QStringLiteral("prueba.xml"));
}

// The texts of the first page, in the order the layout placed them.
QStringList Textos(const ReportDocument& doc)
{
    // Other kinds of item are passed over, so the positions in the list count texts only.
    QStringList out;
    for (const auto& it : doc.PageAt(0).items)
        if (it.kind == ReportDocument::Kind::Text) out << it.text;
    return out;
}

class Expressions : public testing::Test {
protected:
    // Two advances, of 500,000.00 with two lines and of 250,000.50. The second makes a running
    // total differ from a whole one, and its half unit shows that decimals are kept. The rows are
    // added before the data sets are opened.
    void SetUp() override
    {
        d.AgregarConDosLineas();
        rt::Anticipo b;
        b.empleado = 1002;
        b.valor = 250000.5;
        d.Agregar(b);
        d.Abrir();
    }
    // The definition is replaced while the data sets stay assigned, so each test only brings its
    // own text.
    QStringList Preparar(const ReportDefinition& def)
    {
        d.Reporte().SetDefinition(def);
        d.Reporte().PrepareReport();
        return Textos(d.Reporte().PreparedPages());
    }
    // GoogleTest builds a new fixture for each test, so a data set withdrawn in one case is back
    // in the next.
    rt::DatosReporte d;
};

struct Caso {
    const char* nombre;
    QString texto;
    QString primeraFila;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

// The fixture already derives from testing::Test, so the parameter comes through the interface
// class; TestWithParam would bring in a second Test base.
class Evaluation : public Expressions, public testing::WithParamInterface<Caso> {};

TEST_P(Evaluation, GivesTheTextOfTheFirstRow)
{
    const Caso& c = GetParam();
    const QStringList textos = Preparar(UnTexto(c.texto));
    // Fails only when a text was expected and none was placed. A case that expects an empty text
    // may go on, as value(0) gives an empty string for an empty list.
    ASSERT_FALSE(textos.isEmpty() && !c.primeraFila.isEmpty()) << "nothing printed";
    EXPECT_EQ(textos.value(0), c.primeraFila);
}

// Each expected text is that of the first advance. The running cases show it: COUNT gives 1
// although there are two advances, and SUM gives 500.000,00, not 750.000,50. Field names match in
// any case, but variables do not: gStNomProg prints ZNmAntce while gstnomprog, also declared,
// prints nothing. The date and time are constants, so the case holds only while the fixture fixes
// the moment of the run.
const Caso kCasos[] = {
    {"MontoEnSuFormato", QStringLiteral("[QryNmAntce.\"VAL_ANTI\"]"), QStringLiteral("500.000,00")},
    {"CampoSinImportarMayusculas", QStringLiteral("[QryNmAntce.\"val_anti\"]"), QStringLiteral("500.000,00")},
    {"TextoAlrededor", QStringLiteral("Valor: [QryNmAntce.\"VAL_ANTI\"] COP"), QStringLiteral("Valor: 500.000,00 COP")},
    {"CampoEntreAngulos", QStringLiteral("[&lt;QryNmAntce.\"COD_EMPL\">]"), QStringLiteral("1001")},
    {"Fecha", QStringLiteral("[QryNmAntce.\"FEC_LIQU\"]"), QStringLiteral("15/03/2024")},
    {"CampoCalculado", QStringLiteral("[QryNmAntce.\"dtfNmbEmple\"]"), QStringLiteral("ANA MARIA ROJAS")},
    {"CampoDeBusqueda", QStringLiteral("[QryNmAntce.\"dtfNmbEmpresa\"]"), QStringLiteral("EMPRESA DE PRUEBA S.A.")},
    {"EmpresaDeLaFilaActual", QStringLiteral("NIT [QryGnEmpre.\"NIT_EMPR\"]"), QStringLiteral("NIT 900123456-7")},
    {"VariableDelEvento", QStringLiteral("[gStNomProg]/[gStCodUsua]"), QStringLiteral("ZNmAntce/PRUEBA")},
    {"VariableConOtrasMayusculasQuedaVacia", QStringLiteral("&lt;[gstnomprog]>"), QStringLiteral("<>")},
    {"VariableQueElEventoNoDa", QStringLiteral("Formato: [gStDateFormat]."), QStringLiteral("Formato: .")},
    {"NumeroDePagina", QStringLiteral("Página [PAGE#] / [page#]"), U(u"Página 1 / 1")},
    {"FechaYHoraDeLaCorrida", QStringLiteral("[DATE] [TIME]"), QStringLiteral("06/05/2024 14:30:15")},
    {"CorcheteDeCierreSueltoEsTexto", QStringLiteral("a]b"), QStringLiteral("a]b")},
    {"CuentaHastaLaFila", QStringLiteral("[COUNT(MasterData1)]"), QStringLiteral("1")},
    {"SumaHastaLaFila", QStringLiteral("[SUM(&lt;QryNmAntce.\"VAL_ANTI\">,MasterData1)]"),
     QStringLiteral("500.000,00")},
};

INSTANTIATE_TEST_SUITE_P(Cases, Evaluation, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });

TEST_F(Expressions, SumAndCountOfTheSummaryCoverTheWholeReport)
{
    const QStringList t =
        Preparar(UnTexto(QStringLiteral("[QryNmAntce.\"VAL_ANTI\"]"),
                         QStringLiteral("[COUNT(MasterData1)] anticipos, [COUNT(DetailData1)] líneas, "
                                        "[SUM(&lt;QryNmAntce.\"VAL_ANTI\">,MasterData1)] y "
                                        "[SUM(&lt;QryNmDAntc.\"VAL_CONC\">,DetailData1)]")));
    EXPECT_EQ(t, QStringList({QStringLiteral("500.000,00"), QStringLiteral("250.000,50"),
                              U(u"2 anticipos, 2 líneas, 750.000,50 y 500.000,00")}));
}

struct CasoDePreparacion {
    const char* nombre;
    QString texto;
    // Empty when the case leaves every data set assigned.
    QString dataSetSinAsignar;
    QString mensaje;
};
void PrintTo(const CasoDePreparacion& c, std::ostream* os) { *os << c.nombre; }

class FailedPreparation : public Expressions, public testing::WithParamInterface<CasoDePreparacion> {};

TEST_P(FailedPreparation, NamesTheDataSetAndTheField)
{
    const CasoDePreparacion& c = GetParam();
    // Assigning null withdraws the rows that the fixture had set.
    if (!c.dataSetSinAsignar.isEmpty()) d.Reporte().SetDataSet(c.dataSetSinAsignar, nullptr);
    // Outside the refusal check on purpose of order: reading and setting the definition must
    // succeed, since field names are compared with the data only when the report is prepared.
    d.Reporte().SetDefinition(UnTexto(c.texto));
    EXPECT_EQ(Refusal([this] { d.Reporte().PrepareReport(); }),
              U(u"El reporte «prueba» no se puede preparar (línea 6 de su definición): ") + c.mensaje
                  + QLatin1Char('.'));
    // A refused preparation must not leave a half-made document that counts as prepared.
    EXPECT_FALSE(d.Reporte().Prepared());
}

// The reasons go without a final period, which the test adds. The second case shows that a field
// inside SUM is checked like one printed directly.
const CasoDePreparacion kPreparaciones[] = {
    {"CampoQueNoExiste", QStringLiteral("[QryNmAntce.\"NO_EXISTE\"]"), QString(),
     U(u"el conjunto de datos «QryNmAntce» no tiene el campo «NO_EXISTE»")},
    {"SumaDeCampoQueNoExiste", QStringLiteral("[SUM(&lt;QryNmDAntc.\"VALOR\">,DetailData1)]"), QString(),
     U(u"el conjunto de datos «QryNmDAntc» no tiene el campo «VALOR»")},
    {"ConjuntoSinDatos", QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), QStringLiteral("QryGnEmpre"),
     U(u"el conjunto de datos «QryGnEmpre» no tiene datos asignados")},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailedPreparation, testing::ValuesIn(kPreparaciones),
                         [](const testing::TestParamInfo<CasoDePreparacion>& i) {
                             return std::string(i.param.nombre);
                         });

}  // namespace
