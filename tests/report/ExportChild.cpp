// A program that exports a report and stops half-way, for the tests that kill an export: it
// writes "mitad" on its output once half of the file is written and then waits for its input
// forever (the test kills it there).
//   report_export_child FILE hidden   the PDF export of a small report, as the product runs it
//   report_export_child FILE named    a file written under its passing name beside FILE
#include "ReportDocument.h"
#include "ReportPdfExporter.h"
#include "SaveBesideFile.h"
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void Esperar()
{
    std::puts("mitad");
    std::fflush(stdout);
    char linea[16];
    for (;;)
        if (!std::fgets(linea, sizeof linea, stdin)) std::clearerr(stdin);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (std::strcmp(argv[2], "named") == 0) {
        zentra::SaveBesideFile file(path, zentra::SaveBesideFile::Placement::Named);
        file.Device().write(QByteArray(64 * 1024, 'x'));
        Esperar();
    }
    zentra::ReportDocument doc;
    const int estilo = doc.AddStyle({QStringLiteral("Arial"), 10, false, false, 0xff000000});
    for (int p = 0; p < 6; ++p) {
        auto& pagina = doc.AddPage(QSizeF(215.9, 279.4));
        zentra::ReportDocument::Item texto;
        texto.text = QStringLiteral("Página %1 del reporte a medio exportar").arg(p + 1);
        texto.x = 20;
        texto.y = 20;
        texto.w = 150;
        texto.h = 6;
        texto.index = estilo;
        pagina.items.push_back(texto);
    }
    zentra::ReportPdfExporter::Export(doc, path, zentra::PdfExportSettings(), QStringLiteral("Anticipos"),
                                      [](int hechas, int total) {
                                          if (hechas * 2 >= total) Esperar();
                                          return true;
                                      });
    return 0;
}
