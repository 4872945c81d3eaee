#pragma once
// A report as an application holds it: a definition, the datasets bound to the definition's
// dataset names, the value event, and the pages of the last preparation. No widgets: the preview
// and the printing of a report are the report engine's window library's (ReportWindows).
//
//   TfrxReport* frxReporte = new TfrxReport(dtmNmAntce, "frxReporte");
//   frxReporte->LoadFromResource(":/report/frxReporte.xml");
//   frxReporte->SetDataSet("QryNmAntce", frxDBNmAntce);          // TfrxDBDataset, not owned
//   frxReporte->OnGetValue = [](const QString& VarName, QVariant& Value) { … };
//   frxReporte->ExportToPdf(path);                                // streamed when not prepared
//   ReportWindows::ShowReport(*frxReporte, window);               // prepare + preview
//   ReportWindows::Print(*frxReporte, window);                    // prepare + print dialog
//
// Ownership and lifetimes: the report is a QObject owned by its owner. Bound data sources are not
// owned and must outlive the report or be unbound (SetDataSet(name, nullptr)). The pages of a
// preparation are shared (SharedPages): whoever keeps them (a preview window) keeps them through
// a new preparation and even the report's end.
//
// Events: preparing moves the bound data sources (TfrxDBDataset: First/Next of the datasets, so
// their scroll handlers run) and leaves them open where the walk ends. OnGetValue is called for
// each variable each time a text shows it; it receives the variable's exact name and an invalid
// QVariant, and a variable it leaves unset shows empty.
//
// Errors: zentra::Error with a Spanish message, from loading (a faulty definition: the report
// keeps its previous one), preparing (a dataset not bound, a field that does not exist, whatever a
// dataset's handler throws: the earlier pages are then dropped) and exporting. Nothing is
// shown to the user from here: GUI callers run these through zentra::Guard.
#include "IReportDataSource.h"
#include "PdfExportSettings.h"
#include "ReportDefinition.h"
#include "ReportDocument.h"
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

namespace zentra {

class TfrxReport : public QObject {
    Q_OBJECT
public:
    explicit TfrxReport(QObject* owner = nullptr, const QString& name = QString());
    ~TfrxReport() override;

    // --- definition
    void LoadFromFile(const QString& path);
    // A definition compiled into the program as a Qt resource (":/report/frxReporte.xml").
    void LoadFromResource(const QString& resourcePath);
    void SetDefinition(const ReportDefinition& definition);
    const ReportDefinition& Definition() const { return m_definition; }
    bool Loaded() const { return m_loaded; }

    // --- data and values
    // name: a dataset name of the definition; source null unbinds it.
    void SetDataSet(const QString& name, IReportDataSource* source);
    std::function<void(const QString& VarName, QVariant& Value)> OnGetValue;
    // DATE and TIME show this moment; invalid (the default): the moment each preparation starts.
    void SetRunDateTime(const QDateTime& moment) { m_fixedMoment = moment; }

    // --- preparation
    // Lays the report out anew, replacing any earlier result.
    void PrepareReport();
    bool Prepared() const { return m_pages != nullptr; }
    // The pages of the last preparation (empty before any).
    const ReportDocument& PreparedPages() const;
    // The pages of the last preparation, prepared now when there are none.
    std::shared_ptr<const ReportDocument> SharedPages();

    // --- output
    // Exports with the definition's PDF settings, or with the ones given; no widgets. The pages of
    // the last preparation when there are some (what a preview shows); otherwise the report is
    // laid out while it is written, each page drawn and dropped as soon as it is complete, so the
    // export holds one page whatever the length of the lists, and nothing stays prepared (the
    // datasets move as a preparation moves them); progress is then told 0 as the page count, which
    // is not known until the end. False when progress cancelled.
    bool ExportToPdf(const QString& path, const ReportProgress& progress = {});
    bool ExportToPdf(const QString& path, const PdfExportSettings& settings, const ReportProgress& progress = {});

private:
    void EnsurePrepared();

    ReportDefinition m_definition;
    bool m_loaded = false;
    QHash<QString, IReportDataSource*> m_sources;
    QDateTime m_fixedMoment;
    std::shared_ptr<const ReportDocument> m_pages;
};

}  // namespace zentra
