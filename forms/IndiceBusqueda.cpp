/*
 * Answers prefix and equality searches on a dataset column from sorted keys kept in memory.
 * Buscar() gets the column's index from De(), which builds it on first use, finds the run of
 * matching keys by binary search and asks Minimos for the lowest row in that run. Values that the
 * index cannot compare go to Recorrer(), a plain scan. The signals connected in the constructor
 * empty FIndices when the rows change, so row numbers held in an index stay true to the dataset.
 */
#include "IndiceBusqueda.h"
#include "SClientDataSet.h"
#include "SField.h"
#include "TextFold.h"
#include <QDateTime>
#include <algorithm>
#include <limits>

using namespace zentra;

namespace {

bool EsNulo(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Only the stored type counts: the text "12" is not a number here, and a type outside this list is
// left to the scan.
bool EsNumero(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The least of a range of positions, in logarithmic time: a tree of minima over the rows in the
// order of the sorted keys.
class Minimos {
public:
    // The values sit in the second half of the array and node i holds the least of 2i and 2i+1, so
    // parents are filled from the last to the first. For {5, 2, 7, 0} the leaves are nodes 4 to 7,
    // node 3 gets 0, node 2 gets 2 and node 1 gets 0. Node 0 is not used.
    void Construir(const std::vector<int>& valores)
    {
        m_n = valores.size();
        m_arbol.assign(2 * m_n, std::numeric_limits<int>::max());
        std::copy(valores.begin(), valores.end(), m_arbol.begin() + static_cast<std::ptrdiff_t>(m_n));
        for (size_t i = m_n; i-- > 1;) m_arbol[i] = std::min(m_arbol[2 * i], m_arbol[2 * i + 1]);
    }
    // Of [desde, hasta).
    int Minimo(size_t desde, size_t hasta) const
    {
        // Climbs from both ends, taking a node when it sticks out of its parent's range. On {5, 2,
        // 7, 0}, positions [1, 4) start as nodes 5 and 8: node 5 gives 2, then node 3 gives 0, and
        // the ends meet. An empty range returns the largest int.
        int menor = std::numeric_limits<int>::max();
        for (desde += m_n, hasta += m_n; desde < hasta; desde /= 2, hasta /= 2) {
            if (desde & 1) menor = std::min(menor, m_arbol[desde++]);
            if (hasta & 1) menor = std::min(menor, m_arbol[--hasta]);
        }
        return menor;
    }

private:
    size_t m_n = 0;
    std::vector<int> m_arbol;
};

}  // namespace

struct TIndiceBusqueda::Indice {
    // Turns null when the field is destroyed, so a new field created at the same address cannot
    // pick up the old index.
    QPointer<SField> campo;
    // Texts: every non-null value's folded text, sorted, with its row.
    std::vector<std::pair<QString, int>> textos;
    Minimos filasTexto;
    // Numbers, or dates as milliseconds: only when every non-null value is of that kind.
    enum class Clase { Ninguna, Numeros, Fechas } clase = Clase::Ninguna;
    std::vector<std::pair<double, int>> valores;
    Minimos filasValor;
};

TIndiceBusqueda::TIndiceBusqueda(SClientDataSet* pDataSet, QObject* owner) : QObject(owner), FDataSet(pDataSet)
{
    if (!pDataSet) return;
    // Whatever the signal, all columns' indexes go, since an inserted or removed row shifts the
    // row numbers in each of them.
    for (auto senal : {&SClientDataSet::rowsReset, &SClientDataSet::activeChanged})
        connect(pDataSet, senal, this, &TIndiceBusqueda::Invalidar);
    for (auto senal : {&SClientDataSet::rowInserted, &SClientDataSet::rowRemoved, &SClientDataSet::rowChanged})
        connect(pDataSet, senal, this, &TIndiceBusqueda::Invalidar);
}

TIndiceBusqueda::~TIndiceBusqueda() = default;

void TIndiceBusqueda::Invalidar() { FIndices.clear(); }

void TIndiceBusqueda::Preparar(SField* pCampo)
{
    if (pCampo && FDataSet && FDataSet->Active()) De(pCampo);
}

TIndiceBusqueda::Indice& TIndiceBusqueda::De(SField* pCampo)
{
    for (const auto& i : FIndices)
        if (i->campo == pCampo) return *i;
    auto indice = std::make_unique<Indice>();
    indice->campo = pCampo;
    const int filas = FDataSet->RowCount();
    indice->textos.reserve(static_cast<size_t>(filas));
    bool numeros = true, fechas = true;
    for (int fila = 0; fila < filas; ++fila) {
        const QVariant v = FDataSet->RowValue(fila, pCampo);
        if (EsNulo(v)) continue;
        // Numbers and dates are kept as text as well, so a typed "12" finds a row holding 125 in a
        // numeric column.
        indice->textos.emplace_back(FoldText(v.toString()), fila);
        const bool numero = EsNumero(v), fecha = v.typeId() == QMetaType::QDateTime;
        numeros = numeros && numero;
        fechas = fechas && fecha;
        if (numero) indice->valores.emplace_back(v.toDouble(), fila);
        else if (fecha) indice->valores.emplace_back(static_cast<double>(v.toDateTime().toMSecsSinceEpoch()), fila);
    }
    // With no non-null value both flags would still be true; the column is then of neither kind.
    if (indice->textos.empty()) numeros = fechas = false;
    indice->clase = numeros ? Indice::Clase::Numeros : fechas ? Indice::Clase::Fechas : Indice::Clase::Ninguna;
    // In a mixed column valores holds only part of the rows, and searching it would miss the
    // others.
    if (indice->clase == Indice::Clase::Ninguna) indice->valores.clear();
    std::sort(indice->textos.begin(), indice->textos.end());
    std::sort(indice->valores.begin(), indice->valores.end());
    std::vector<int> orden;
    orden.reserve(indice->textos.size());
    for (const auto& t : indice->textos) orden.push_back(t.second);
    indice->filasTexto.Construir(orden);
    orden.clear();
    for (const auto& v : indice->valores) orden.push_back(v.second);
    indice->filasValor.Construir(orden);
    // The index lives on the heap, so the returned reference survives growth of the vector, but
    // not Invalidar().
    FIndices.push_back(std::move(indice));
    return *FIndices.back();
}

int TIndiceBusqueda::Buscar(SField* pCampo, const QVariant& pValor)
{
    if (!pCampo || !FDataSet || !FDataSet->Active() || EsNulo(pValor)) return -1;
    const Indice& indice = De(pCampo);
    size_t desde = 0, hasta = 0;
    int fila = std::numeric_limits<int>::max();
    if (pValor.typeId() == QMetaType::QString) {
        // The texts that start with the folded text follow one another in the sorted keys.
        const QString prefijo = FoldText(pValor.toString());
        const auto& t = indice.textos;
        const auto primero =
            std::lower_bound(t.begin(), t.end(), prefijo, [](const auto& e, const QString& p) { return e.first < p; });
        // From the lower bound on, keys with the prefix come first and the rest follow. With
        // "PERA", "PEREZ", "PINO" and the prefix "PE" the run is the first two. Their order is
        // alphabetical, hence the search for the lowest row.
        const auto ultimo =
            std::partition_point(primero, t.end(), [&prefijo](const auto& e) { return e.first.startsWith(prefijo); });
        desde = static_cast<size_t>(primero - t.begin());
        hasta = static_cast<size_t>(ultimo - t.begin());
        if (desde < hasta) fila = indice.filasTexto.Minimo(desde, hasta);
    } else if ((indice.clase == Indice::Clase::Numeros && EsNumero(pValor)) ||
               (indice.clase == Indice::Clase::Fechas && pValor.typeId() == QMetaType::QDateTime)) {
        const double buscado = indice.clase == Indice::Clase::Numeros
            ? pValor.toDouble()
            : static_cast<double>(pValor.toDateTime().toMSecsSinceEpoch());
        const auto& v = indice.valores;
        // The comparison looks at the value alone, so the 0 given as row has no effect.
        const auto rango = std::equal_range(v.begin(), v.end(), std::pair<double, int>(buscado, 0),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        desde = static_cast<size_t>(rango.first - v.begin());
        hasta = static_cast<size_t>(rango.second - v.begin());
        if (desde < hasta) fila = indice.filasValor.Minimo(desde, hasta);
    } else {
        return Recorrer(pCampo, pValor);
    }
    return fila == std::numeric_limits<int>::max() ? -1 : fila;
}

// What Locate does for a value the index does not keep.
int TIndiceBusqueda::Recorrer(SField* pCampo, const QVariant& pValor) const
{
    const int filas = FDataSet->RowCount();
    for (int fila = 0; fila < filas; ++fila) {
        const QVariant v = FDataSet->RowValue(fila, pCampo);
        if (EsNulo(v)) continue;
        // Against a stored text the searched value is compared as text by its beginning: the
        // number 12 matches "125".
        if (v.typeId() == QMetaType::QString) {
            if (FoldedStartsWith(v.toString(), FoldText(pValor.toString()))) return fila;
        } else if (v.typeId() == QMetaType::QDateTime || pValor.typeId() == QMetaType::QDateTime) {
            if (v.toDateTime() == pValor.toDateTime()) return fila;
        } else if (v.toDouble() == pValor.toDouble()) {
            return fila;
        }
    }
    return -1;
}
