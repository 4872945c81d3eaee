#pragma once
// Asks the reason of a rejection or an annulment: one line, required, at most 400 characters.
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TDlgMotivo : public QDialog {
    Q_OBJECT
public:
    TDlgMotivo(QWidget* pPadre, const QString& pStTitulo, const QString& pStPregunta);

    QLabel* LblMotivo;
    QLineEdit* EdtMotivo;
    QPushButton* BtnAceptar;
    QPushButton* BtnCancelar;

    QString Motivo() const;
    // Shows the dialog modally; the reason typed, or nothing when the clerk cancels.
    static std::optional<QString> Pedir(QWidget* pPadre, const QString& pStTitulo, const QString& pStPregunta);
};
