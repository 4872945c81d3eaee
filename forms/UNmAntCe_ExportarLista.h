#pragma once
// The command that exports the advances' list from the main form: "&Exportar lista…" in the File
// menu and "E&xportar" in the toolbar (its Alt+letter, as the accelerator assigner leaves it, in the
// tooltip). It asks for a file in the save dialog, opening in the user's documents folder, offers
// Excel and CSV, and writes the list as the grid holds it (ListaAnticipos.h) with a progress window
// that shows once the work takes more than half a second; "Cancelar" leaves nothing behind. The
// status line says what was written.
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QToolButton;
class QWidget;
class TfrmNmAntCe;

class TExportarLista : public QObject {
    Q_OBJECT
public:
    // Places the command on the form; the form owns it (findChild "ExportarLista").
    explicit TExportarLista(TfrmNmAntCe* form);

    // The save dialog: parent, suggested path and filters as QFileDialog takes them; returns the
    // chosen path (empty when cancelled) and the chosen filter. Replaced by tests.
    using FileAsker = std::function<QString(QWidget* parent, const QString& suggested, const QString& filters,
                                            QString* chosenFilter)>;
    static FileAsker PedirArchivo;
    // How long the work runs before its progress window shows (ms).
    static int EsperaProgreso;

    // The command. Refused (zentra::Error) while an advance or a concept line is being edited;
    // failures of the export go out as zentra::Error, with nothing left under the name chosen.
    void Exportar();

    QAction* MnuExportarLista;
    QToolButton* spbExportarLista;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfrmNmAntCe* m_form;
};
