#pragma once
// A band report as loaded from its definition file (ReportDefinitionReader): the page, the report's
// datasets and variables, the engine settings and the bands with their objects. Places are in
// millimetres, left/top within the band; font sizes in points. Plain values: copyable, no Qt
// objects, no GUI. Every text holds its expressions already parsed (ReportExpression), so a
// definition that loaded has no syntax error left; references to fields are checked when the
// report runs, against the datasets bound then.
#include "PdfExportSettings.h"
#include "ReportExpression.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace zentra {

class ReportItem;

class ReportDefinition {
public:
    enum class BandKind {
        PageHeader,
        ColumnHeader,
        MasterData,
        GroupHeader,
        DetailData,
        GroupFooter,
        ReportSummary,
        PageFooter
    };

    struct Page {
        double widthMm = 215.9, heightMm = 279.4;
        double leftMm = 10, topMm = 10, rightMm = 10, bottomMm = 10;
        double BandWidthMm() const { return widthMm - leftMm - rightMm; }
    };

    // An object of a band: its place, and what it is (a text, a picture, a line…) with the
    // settings of its kind (ReportItemKinds lists the kinds; each kind reads, lays out and draws
    // its own objects). The item is shared by the copies of a definition and never changes.
    struct Object {
        QString name;  // may be empty
        int line = 0;  // where it stands in the definition file, for messages
        double leftMm = 0, topMm = 0, widthMm = 0, heightMm = 0;
        std::shared_ptr<const ReportItem> item;
    };

    struct Band {
        BandKind kind = BandKind::MasterData;
        QString name;
        int line = 0;
        double heightMm = 0;
        bool canStretch = false;
        QString dataSet;            // master and detail data
        QString master;             // detail data: the data band whose every row it follows
        ReportExpression condition; // group header: a new value starts a group
        QString data;               // group header: the data band it groups
        QString group;              // group footer: the group header it closes
        std::vector<Object> objects;
    };

    struct VariableGroup {
        QString name;  // as written, leading blanks included (" Globales")
        QStringList variables;
    };

    struct Preview {
        bool allowEdit = false;
        int zoomPercent = 100;
        // print load save export zoom find outline pageSetup tools edit navigator quickExport
        QStringList buttons;
        bool HasButton(const QString& name) const { return buttons.contains(name); }
    };

    QString name;
    QString title;        // of the exported document; empty gives none
    Page page;
    QStringList dataSets; // the names the definition refers to datasets by
    std::vector<VariableGroup> variableGroups;
    Preview preview;
    PdfExportSettings pdf;
    QString printer = QStringLiteral("Por defecto");  // "Por defecto": the system's default printer
    QString script;        // the report's own script; must be empty (the engine runs none)
    QString valueEvent;    // name of the handler that supplies the variables (documentation)
    std::vector<Band> bands;  // in printing order

    const Band* FindBand(const QString& bandName) const;
    bool IsVariable(const QString& variable) const;
};

}  // namespace zentra
