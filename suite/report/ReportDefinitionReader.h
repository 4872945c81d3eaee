#pragma once
// Reads a report definition: our own XML, chosen over JSON because the reader knows the line of
// every element (so a fault names its line) and because a definition carries comments.
//
//   <report name="frxReporte" [title=".."]>
//     <page width="215.9" height="279.4" left="10" top="10" right="10" bottom="10"/>
//     <datasets><dataset name="QryNmAntce"/>…</datasets>
//     <variables><group name=" Globales"><variable name="gStCodUsua"/>…</group>…</variables>
//     <engine printer="Por defecto" valueEvent="frxReporteGetValue">
//       <script/>                                   (must stay empty: no script runs)
//       <preview allowEdit="false" zoom="100" buttons="print load save …"/>
//       <pdfExport author=".." subject=".." quality="95" …/>  (every PdfExportSettings member)
//     </engine>
//     <band name="PageHeader1" type="pageHeader|columnHeader|masterData|groupHeader|detailData|
//           groupFooter|reportSummary|pageFooter" height="25" [stretch="true"]
//           [dataset=".."] [master="MasterData1"] [condition='Ds."F"' data="DetailData1"]
//           [group="GroupHeader1"]>
//       <text left top width height …>literal text with [expressions]</text>
//       <picture left top width height dataset field …/>
//       <line left top width height …/>
//     </band>…
//   </report>
// Bands are listed in printing order. The objects of a band are read by their kinds, each in its
// own element (ReportItemKinds; TextItem.cpp, PictureItem.cpp and LineItem.cpp say what theirs
// hold). Unknown elements or attributes are faults, not ignored.
//
// Errors: zentra::Error "Error en la definición del reporte «NAME», línea N: …" (Spanish).
#include "ReportDefinition.h"
#include <QByteArray>
#include <QString>

namespace zentra {

class ReportDefinitionReader {
public:
    // path may name a Qt resource (":/report/frxReporte.xml").
    static ReportDefinition ReadFile(const QString& path);
    // sourceName is the name the messages give (a file name).
    static ReportDefinition ReadBytes(const QByteArray& xml, const QString& sourceName);
};

}  // namespace zentra
