#pragma once
// The advance report's objects under the data module, as the main form and the export without a
// window both have them: frxReporte, loaded from its definition (frxReporte.xml, compiled into the
// module), with its three datasets — frxDBQryGnEmpre over the current row of the company dataset
// (it never moves it), frxDBNmAntce over the advances as they are listed, and frxDBNmDAntc over
// the current advance's concept lines, which QryNmAntce's after-scroll handler reopens for every
// advance the report moves to — and the data module's frxReporteGetValue as its value event.
// Links no widgets: the preview, the printing and the printer set-up are the main form's.
#include "DNmAntce.h"
#include "SClientDataSet.h"
#include "TfrxReport.h"

namespace nmantce {

// Creates them, once, as children of the data module; returns the report (the one already there
// when there is one). The company dataset is not owned: once it is gone the report reads no
// company. Throws zentra::Error when the definition cannot be read.
zentra::TfrxReport* CrearReporteAnticipos(TdtmNmAntce& pDtm, zentra::SClientDataSet* pCdsGnEmpre);
// The data module's report; null when it has none.
zentra::TfrxReport* ReporteAnticipos(const TdtmNmAntce& pDtm);

}  // namespace nmantce
