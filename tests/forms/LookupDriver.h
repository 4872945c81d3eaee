#pragma once
// Drives the list-of-values dialog as its user would while it runs modally. The user's steps run
// once inside the dialog's own loop; a dialog the steps leave open fails the test and is closed,
// so no test hangs on it. The query-by-example prompt never runs its own loop here: Responder
// sets what the user types into it (or a cancel).
#include "DLLUFORM.h"
#include "SClientDataSet.h"
#include "TZQbeDialog.h"
#include "TZSDBQbe.h"
#include "TZentraDBgrid.h"
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace lt {

// Types the text as a clerk would, key by key (QTest::keyClicks takes ASCII only: "Pérez" and
// "Peña" go as the keys that produce their letters).
inline void Escribir(QWidget* w, const QString& texto)
{
    for (QChar c : texto) {
        if (c.unicode() < 0x80) QTest::keyClick(w, c.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs abrir(), which shows `dialogo` modally, with `usuario` run once inside its loop. True when
// the steps ran (the dialog did open).
inline bool DentroDelDialogo(TCaptura& dialogo, const std::function<void()>& usuario,
                             const std::function<void()>& abrir)
{
    bool corrio = false;
    QTimer reloj;
    reloj.setSingleShot(true);
    QObject::connect(&reloj, &QTimer::timeout, &dialogo, [&] {
        corrio = true;
        EXPECT_TRUE(dialogo.isVisible()) << "the steps run while the dialog is shown";
        // As on a desktop, the modal dialog is the active window the keys go to.
        dialogo.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialogo));
        usuario();
        if (dialogo.isVisible()) {
            ADD_FAILURE() << "the steps left the dialog open";
            dialogo.reject();
        }
    });
    reloj.start(0);
    abrir();
    return corrio;
}

// The prompt: each field (by name, any case) gets the text typed into it, then Aceptar; with
// `acepta` false the user cancels. `vistos` receives what the list held when the prompt opened.
struct Pregunta {
    int veces = 0;
    int etiquetaQbe = -1;
    QString sentencia;
    int columnas = 0;
    int filas = -1;
};

inline void Responder(TCaptura& dialogo, const QMap<QString, QString>& escribe, bool acepta, Pregunta* vistos = nullptr)
{
    dialogo.ZSDBQbe1->ExecDialog = [&dialogo, escribe, acepta, vistos](zentra::TZQbeDialog& prompt) {
        if (vistos) {
            ++vistos->veces;
            vistos->etiquetaQbe = dialogo.ZSDBQbe1->Tag();
            vistos->sentencia = dialogo.CdsTmp->CommandText();
            vistos->columnas = dialogo.CdsTmp->FieldCount();
            vistos->filas = dialogo.CdsTmp->RecordCount();
        }
        for (auto it = escribe.cbegin(); it != escribe.cend(); ++it) {
            QLineEdit* editor = prompt.Editor(it.key());
            EXPECT_NE(editor, nullptr) << it.key().toStdString();
            if (!editor) return false;
            Escribir(editor, it.value());
        }
        return acepta;
    };
}

// The list's rows (from 0) whose column holds the text (trimmed).
inline QList<int> Filas(TCaptura& dialogo, const QString& columna, const QString& valor)
{
    QList<int> filas;
    zentra::SField* campo = dialogo.CdsTmp->FindField(columna);
    if (!campo) return filas;
    for (int r = 0; r < dialogo.CdsTmp->RowCount(); ++r)
        if (dialogo.CdsTmp->RowValue(r, campo).toString().trimmed() == valor) filas << r;
    return filas;
}

// The column's values of every row of the list, trimmed, in order.
inline QStringList Columna(TCaptura& dialogo, const QString& columna)
{
    QStringList valores;
    zentra::SField* campo = dialogo.CdsTmp->FindField(columna);
    for (int r = 0; campo && r < dialogo.CdsTmp->RowCount(); ++r)
        valores << dialogo.CdsTmp->RowValue(r, campo).toString().trimmed();
    return valores;
}

// A click on a cell of the row, as the user picks it; a double click when asked.
inline void ClicEnFila(TCaptura& dialogo, int fila, bool doble = false)
{
    const QModelIndex celda = dialogo.DBGrid1->Model()->index(fila, 1);
    dialogo.DBGrid1->scrollTo(celda);
    const QPoint punto = dialogo.DBGrid1->visualRect(celda).center();
    QTest::mouseClick(dialogo.DBGrid1->viewport(), Qt::LeftButton, {}, punto);
    if (doble) QTest::mouseDClick(dialogo.DBGrid1->viewport(), Qt::LeftButton, {}, punto);
}

}  // namespace lt
