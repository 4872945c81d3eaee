#pragma once
// The advance report over the module's own data module, wired as the main form wires it: a
// temporary SQLite database with the schema; TdtmNmAntce, whose after-scroll of QryNmAntce reopens
// QryNmDAntc on the advance's concept lines (so the report's master/detail runs through the
// datasets' own moves); CdsGnEmpre (with the logo) on the current company; the report loaded from
// its resource, the three datasets bound and the value event giving the program name and the user.
#include "NmAntceFixture.h"
#include "SClientDataSet.h"
#include "TestHelpers.h"
#include "SDCOMConnection.h"
#include "TestDatabase.h"
#include "TfrxDBDataset.h"
#include "TfrxReport.h"
#include <QDate>
#include <QString>
#include <QVariant>
#include <memory>
#include <ostream>
#include <vector>


namespace rt {

using zentra::test::U;

struct Linea {
    int concepto;
    double valor;
};

struct Anticipo {
    double empleado = 1001;
    QString contrato = QStringLiteral("C-1");
    double consolidado = 1000000;
    double valor = 500000;
    int ano = 2024;
    QDate fecha = QDate(2024, 3, 15);
    QString mensual = QStringLiteral("N");
    std::vector<Linea> lineas;
};

// A PNG picture (the company logo) as the schema keeps it: base64 text.
QString LogoBase64(int width = 160, int height = 100);

class DatosReporte {
    zentra::test::FreshServer m_db;  // first in, last out: the database outlives every dataset

public:
    DatosReporte();
    ~DatosReporte();

    // Company 1 is "EMPRESA DE PRUEBA S.A.", NIT 900123456-7, with LogoBase64(); employees 1001
    // "ANA MARIA ROJAS" and 1002 "LUIS PEREZ"; concepts 120 "ANTICIPO CESANTIAS", 121 "RETENCION
    // FUENTE", 122 "AJUSTE AL PESO".
    void Empresa(const QString& nombre, const QString& nit, const QVariant& logo);
    void Empleado(double codigo, const QString& nombre, const QString& apellido);
    int Agregar(const Anticipo& anticipo);  // its RMT_ANTI (1, 2, …)
    // Employee 1001's advance of 500,000.00 with lines of 300,000.00 (120) and 200,000.00 (121).
    int AgregarConDosLineas();
    // The fixed data set of the golden document: an advance with two lines, one without, one with
    // three.
    void AgregarDatosFijos();
    void AgregarVarios(int cuantos, int lineasPorAnticipo);

    // Opens the company (on company 1) and the advances, as the main form has them listed.
    void Abrir();
    zentra::TfrxReport& Reporte() { return *m_reporte; }
    // The report prepared now, with a fixed moment for DATE and TIME.
    const zentra::ReportDocument& Preparar();

    QString usuario = QStringLiteral("PRUEBA");
    QDateTime momento = QDateTime(QDate(2024, 5, 6), QTime(14, 30, 15));
    int scrolls = 0;  // after-scroll handlers run on QryNmAntce

    std::unique_ptr<zentra::AdminConnection> admin;
    zentra::SDCOMConnection conexion;
    zentra::SClientDataSet CdsGnEmpre;
    zt::FormaFalsa forma;
    TdtmNmAntce dtm;
    zentra::SClientDataSet& QryNmAntce = *dtm.QryNmAntce;
    zentra::SClientDataSet& QryNmDAntc = *dtm.QryNmDAntc;
    zentra::TfrxDBDataset frxDBQryGnEmpre;
    zentra::TfrxDBDataset frxDBNmAntce;
    zentra::TfrxDBDataset frxDBNmDAntc;

private:
    std::unique_ptr<zentra::TfrxReport> m_reporte;
    int m_siguiente = 1;
};

}  // namespace rt
