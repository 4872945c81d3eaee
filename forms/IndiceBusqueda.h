#pragma once
// The lookup dialog's incremental search over one column of its list, answered from a sorted
// index instead of a scan of every row at each key. It finds what CdsTmp.Locate with partial key,
// case- and accent-insensitive finds — the first row, in the list's order, whose value starts with
// the text (folded alike: "perez" finds "PÉREZ") or, for a number or a date searched as such, the
// first row holding that value — and finds it in a time that does not grow with the rows.
//
// The index of a column is built on first use, from the values the dataset shows (RowCount and
// RowValue), and holds until the rows change: any opening, closing, sort, insertion, removal or
// change of a row of the dataset drops it. The dataset is not owned (watched).
//
//   TIndiceBusqueda indice(CdsTmp);
//   const int fila = indice.Buscar(campo, valor);   // -1: no row matches
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace zentra {
class SClientDataSet;
class SField;
}  // namespace zentra

class TIndiceBusqueda : public QObject {
    Q_OBJECT
public:
    explicit TIndiceBusqueda(zentra::SClientDataSet* pDataSet, QObject* owner = nullptr);
    ~TIndiceBusqueda() override;

    // The row (from 0) Locate would move to for `pValor` in `pCampo`; -1 when none matches. A
    // text is compared by its beginning, without regard to case or accents; any other value must
    // equal the stored one. Values of a kind the index does not keep (a column mixing texts and
    // numbers searched by a number, say) are answered by a scan, as Locate answers them.
    int Buscar(zentra::SField* pCampo, const QVariant& pValor);
    // Builds the index of that column now, so the first key does not wait for it.
    void Preparar(zentra::SField* pCampo);
    // Drops every index (the rows changed).
    void Invalidar();

private:
    struct Indice;
    Indice& De(zentra::SField* pCampo);
    int Recorrer(zentra::SField* pCampo, const QVariant& pValor) const;

    QPointer<zentra::SClientDataSet> FDataSet;
    std::vector<std::unique_ptr<Indice>> FIndices;
};
