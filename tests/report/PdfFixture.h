#pragma once
// The report's PDF export in a folder of its own: the data of the advance report, and what the
// folder holds afterwards.
#include "ReportFixture.h"
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rt {

class Pdf : public testing::Test {
protected:
    // Exports what the datasets hold now; the path of the PDF.
    QString Exportar()
    {
        d.Preparar();
        const QString path = carpeta.filePath(QStringLiteral("anticipos.pdf"));
        EXPECT_TRUE(d.Reporte().ExportToPdf(path));
        return path;
    }
    QStringList Archivos() const
    {
        return QDir(carpeta.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir carpeta;
    rt::DatosReporte d;
};

}  // namespace rt
