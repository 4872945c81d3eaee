// The chart item kind and the page total, on definitions of their own over rows the test computes:
// the bars laid out as the values stand to the largest (the prepared document), drawn in the PDF
// (rendered back with pdftoppm: the bars' colour where the bars are, paper between them), and
// «Página N de M» on every page of a report of several pages.
#include "Error.h"
#include "ReportDefinitionReader.h"
#include "ReportRows.h"
#include "TestHelpers.h"
#include "TfrxReport.h"
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentra;
using Item = ReportDocument::Item;

namespace {

// A chart 120 mm wide and 50 mm tall at 20 mm from the page's left edge and 30 mm from its top.
const QByteArray kGrafico = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Grafico">
  <page width="215.9" height="279.4" left="10" top="10" right="10" bottom="10"/>
  <datasets><dataset name="Meses"/><dataset name="Una"/></datasets>
  <band name="Resumen" type="masterData" height="80" dataset="Una">
    <chart left="10" top="20" width="120" height="50" dataset="Meses" label="MES" value="VALOR" color="#ff0000"/>
  </band>
</report>)";

struct Grafico {
    ReportRows meses{{QStringLiteral("MES"), QStringLiteral("VALOR")}};
    ReportRows una{{QStringLiteral("X")}};
    TfrxReport reporte;
    explicit Grafico(const std::vector<double>& valores)
    {
        reporte.SetDefinition(ReportDefinitionReader::ReadBytes(kGrafico, QStringLiteral("grafico.xml")));
        int n = 0;
        for (double v : valores) meses.Append({QStringLiteral("M%1").arg(++n), v});
        una.Append({1});
        reporte.SetDataSet(QStringLiteral("Meses"), &meses);
        reporte.SetDataSet(QStringLiteral("Una"), &una);
    }
    std::vector<const Item*> Barras()
    {
        std::vector<const Item*> barras;
        for (const Item& it : reporte.SharedPages()->PageAt(0).items)
            if (it.kind == ReportItemCode::Chart) barras.push_back(&it);
        return barras;
    }
};

TEST(Chart, EachBarIsAsTallAsItsValueIsOfTheLargest)
{
    Grafico g({100, 0, 400, 200});
    const std::vector<const Item*> barras = g.Barras();
    ASSERT_EQ(barras.size(), 3u) << "a month of 0 draws no bar";
    const double alto = barras[1]->h;  // 400, the largest
    EXPECT_NEAR(barras[0]->h, alto / 4, 0.01);
    EXPECT_NEAR(barras[2]->h, alto / 2, 0.01);
    // All stand on the axis, each in its own quarter of the width, in the rows' order.
    for (const Item* b : barras) EXPECT_NEAR(b->y + b->h, barras[1]->y + barras[1]->h, 0.01);
    EXPECT_NEAR(barras[0]->x, 20 + 0.15 * 30, 0.01);
    EXPECT_NEAR(barras[1]->x, 20 + 2 * 30 + 0.15 * 30, 0.01);
    EXPECT_NEAR(barras[2]->x, 20 + 3 * 30 + 0.15 * 30, 0.01);
    // Labels under every month (the one without a bar too) and the largest value above.
    const QString texto = g.reporte.SharedPages()->ToText();
    for (const char* t : {"\"M1\"", "\"M2\"", "\"M3\"", "\"M4\"", "\"400,00\"", "bar "})
        EXPECT_TRUE(texto.contains(QLatin1String(t))) << t;
}

TEST(Chart, ADatasetWithoutValuesDrawsNoBarAndNoScale)
{
    Grafico g({0, 0});
    EXPECT_TRUE(g.Barras().empty());
    EXPECT_FALSE(g.reporte.SharedPages()->ToText().contains(QStringLiteral("0,00")));
}

TEST(Chart, ADefinitionNamingAFieldTheDatasetLacksIsRefused)
{
    Grafico g({1});
    QByteArray otra = kGrafico;
    otra.replace("value=\"VALOR\"", "value=\"IMPORTE\"");
    g.reporte.SetDefinition(ReportDefinitionReader::ReadBytes(otra, QStringLiteral("grafico.xml")));
    const QString e = test::Refusal([&] { g.reporte.PrepareReport(); });
    EXPECT_TRUE(e.contains(QStringLiteral("no tiene el campo «IMPORTE»"))) << e.toStdString();
}

// The PDF at 254 dpi (10 pixels a millimetre): red inside the bars, white beside them.
TEST(Chart, TheBarsAreDrawnInThePdf)
{
    Grafico g({100, 0, 400, 200});
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("grafico.pdf"));
    ASSERT_TRUE(g.reporte.ExportToPdf(pdf));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-singlefile"), pdf,
             carpeta.filePath(QStringLiteral("pagina"))});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage imagen(carpeta.filePath(QStringLiteral("pagina.png")));
    ASSERT_FALSE(imagen.isNull());
    const auto color = [&](double xMm, double yMm) { return imagen.pixelColor(int(xMm * 10), int(yMm * 10)); };
    const auto rojo = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const auto blanco = [](QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; };
    for (const Item* b : g.Barras()) {
        EXPECT_TRUE(rojo(color(b->x + b->w / 2, b->y + b->h / 2))) << "the middle of the bar at " << b->x << " mm";
        EXPECT_TRUE(blanco(color(b->x + b->w / 2, b->y - 2))) << "above the bar at " << b->x << " mm";
    }
    EXPECT_TRUE(blanco(color(20 + 30 + 15, 60))) << "no bar for the month of 0";
}

// Every page says which it is of how many; the total is known only once the last page is made.
TEST(PageTotal, EveryPageSaysItsNumberOfTheTotal)
{
    const QByteArray definicion = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Paginas">
  <page width="215.9" height="279.4" left="10" top="10" right="10" bottom="10"/>
  <datasets><dataset name="Filas"/></datasets>
  <band name="Fila" type="masterData" height="50" dataset="Filas">
    <text left="0" top="0" width="100" height="5">[Filas."N"]</text>
  </band>
  <band name="Pie" type="pageFooter" height="5">
    <text left="0" top="0" width="100" height="5">Página [PAGE#] de [TOTALPAGES#]</text>
  </band>
</report>)";
    ReportRows filas({QStringLiteral("N")});
    for (int i = 1; i <= 12; ++i) filas.Append({QString::number(i)});
    TfrxReport reporte;
    reporte.SetDefinition(ReportDefinitionReader::ReadBytes(definicion, QStringLiteral("paginas.xml")));
    reporte.SetDataSet(QStringLiteral("Filas"), &filas);
    // Exported without a preparation (the pages streamed to the file), then prepared.
    QTemporaryDir carpeta;
    const QString pdf = carpeta.filePath(QStringLiteral("paginas.pdf"));
    ASSERT_TRUE(reporte.ExportToPdf(pdf));
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(-1));
    const QString leido = QString::fromUtf8(texto.readAllStandardOutput());
    const std::shared_ptr<const ReportDocument> doc = reporte.SharedPages();
    ASSERT_GT(doc->PageCount(), 2);
    for (int p = 1; p <= doc->PageCount(); ++p)
        EXPECT_TRUE(leido.contains(QStringLiteral("Página %1 de %2").arg(p).arg(doc->PageCount())))
            << leido.toStdString();
    for (int p = 0; p < doc->PageCount(); ++p) {
        int hallados = 0;
        for (const Item& it : doc->PageAt(p).items)
            if (it.kind == ReportItemCode::Text
                && it.text == QStringLiteral("Página %1 de %2").arg(p + 1).arg(doc->PageCount()))
                ++hallados;
        EXPECT_EQ(hallados, 1) << "page " << p + 1;
    }
}

}  // namespace
