#pragma once
// Notes button: a click shows the note of the current record of DataSet, identified by the
// company (application Tag), Forma, Campo and the record's value of Campo, and lets the user edit
// it. The note is kept by NoteStore (GN_NOTAS, provider DtsPGnNotas) on the dataset's connection;
// saving stamps Usuario and the time, an emptied note is deleted. Nothing is cached: the note is
// read when the button is clicked. "Grabar" closes the dialog only once the note is stored: a
// refusal (another user changed, removed or created the note since it was read) is shown and the
// dialog stays open with the user's text, so that it can be copied.
#include <QPointer>
#include <QToolButton>
#include <functional>

class QDialog;

namespace zentra {

class SClientDataSet;

class TZNotas : public QToolButton {
    Q_OBJECT
public:
    explicit TZNotas(QWidget* parent = nullptr, const QString& name = QString());

    SClientDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(SClientDataSet* dataSet) { m_dataSet = dataSet; }
    const QString& TituloForma() const { return m_tituloForma; }
    void SetTituloForma(const QString& title) { m_tituloForma = title; }
    const QString& Forma() const { return m_forma; }
    void SetForma(const QString& form) { m_forma = form; }
    const QString& Campo() const { return m_campo; }
    void SetCampo(const QString& field) { m_campo = field; }
    // The user stamped into the notes saved (the form sets the session's user code).
    const QString& Usuario() const { return m_usuario; }
    void SetUsuario(const QString& user) { m_usuario = user; }
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool on) { setAutoRaise(on); }

    // Runs the notes dialog (its editor is named "memNota", its buttons "btnGrabar" and
    // "btnCancelar"); default exec(). Tests replace it; a replacement that answers true without
    // pressing "Grabar" has the text saved after it returns (a refusal then goes to the click's guard).
    std::function<bool(QDialog&)> ExecDialog;
    // What a click does: throws when there is no record or the server refuses.
    void MostrarNotas();

private:
    QPointer<SClientDataSet> m_dataSet;
    QString m_tituloForma, m_forma, m_campo, m_usuario;
};

}  // namespace zentra
