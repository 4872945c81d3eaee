// The progress window of the interactive PDF export: its Cancelar stops the export and leaves
// nothing, and an export it follows to the end writes the whole report.
#include "PdfFixture.h"
#include "PdfTools.h"
#include "TfrxProgressWindow.h"
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zentra;
using rt::Pdf;

namespace {

TEST_F(Pdf, TheProgressWindowCancels)
{
    d.AgregarVarios(30, 3);
    d.Preparar();
    const QString path = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    bool vista = false;
    // The window shows before the first page is written; its Cancelar is pressed as a user would.
    QTimer::singleShot(0, [&vista]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* ventana = qobject_cast<TfrxProgressWindow*>(w);
            if (!ventana || !ventana->isVisible()) continue;
            vista = true;
            EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Exportar a PDF"));
            for (QPushButton* b : ventana->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Cancelar")) b->click();
        }
    });
    EXPECT_FALSE(TfrxProgressWindow::ExportPdf(d.Reporte().PreparedPages(), path, d.Reporte().Definition().pdf,
                                               QString(), nullptr));
    EXPECT_TRUE(vista);
    EXPECT_TRUE(Archivos().isEmpty());
}

TEST_F(Pdf, TheProgressWindowReachesTheEnd)
{
    d.AgregarVarios(10, 3);
    d.Preparar();
    const QString path = carpeta.filePath(QStringLiteral("anticipos.pdf"));
    ASSERT_TRUE(TfrxProgressWindow::ExportPdf(d.Reporte().PreparedPages(), path, d.Reporte().Definition().pdf,
                                              QString(), nullptr));
    EXPECT_EQ(test::PdfInfo(path).value(QStringLiteral("Pages")).toInt(), d.Reporte().PreparedPages().PageCount());
    EXPECT_EQ(Archivos(), QStringList{QStringLiteral("anticipos.pdf")});
}

}  // namespace
