// The printer renderer on a printer whose output is a file, read back like the export.
#include "PdfTools.h"
#include "ReportFixture.h"
#include "ReportWindows.h"
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zentra;
using rt::U;

namespace {

TEST(Document, PrintsOnAPrinter)
{
    rt::DatosReporte d;
    d.AgregarDatosFijos();
    // The range printed below needs a third page, so the thirty extra advances must make the
    // report at least that long.
    d.AgregarVarios(30, 3);
    d.Preparar();
    QTemporaryDir carpeta;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(carpeta.filePath(QStringLiteral("impreso.pdf")));
    // Pages 2 and 3 of the report become pages 1 and 2 of the file, yet keep the numbers they have
    // in the whole report: the first page out still reads "Página: 2".
    ReportWindows::PrintTo(d.Reporte(), printer, 2, 3);
    EXPECT_EQ(test::PdfInfo(printer.outputFileName()).value(QStringLiteral("Pages")), QStringLiteral("2"));
    const auto words = test::PdfWords(printer.outputFileName());
    EXPECT_FALSE(test::FindPhrase(words, 1, U(u"Página: 2")).isNull());
    EXPECT_FALSE(test::FindPhrase(words, 2, U(u"Página: 3")).isNull());
    const QRectF identificacion = test::FindPhrase(words, 1, U(u"Identificación"));
    EXPECT_NEAR(identificacion.left(), 10.41, 0.5) << "printed at its size from the paper's corner";
}

}  // namespace
