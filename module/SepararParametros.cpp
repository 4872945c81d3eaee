#include "SepararParametros.h"
#include "Globals.h"

namespace {

const QChar kBlanco = QLatin1Char(' ');
const QChar kComilla = QLatin1Char('"');

bool EsVisible(QChar c) { return c.unicode() > 0x20; }

}  // namespace

// Not QString::trimmed: that one knows Unicode white space but keeps control characters.
QString Recortar(QStringView pStTexto)
{
    qsizetype first = 0, last = pStTexto.size();
    while (first < last && !EsVisible(pStTexto.at(first))) ++first;
    while (last > first && !EsVisible(pStTexto.at(last - 1))) --last;
    return pStTexto.mid(first, last - first).toString();
}

// Each pass of the split takes its value off the front of the text. The text still to split is kept
// as a window [inicio, fin) over the original, so that no pass copies or rescans what is left:
// the whole split reads each character a bounded number of times.
void SepararParametros(QString& pStParametros)
{
    zentra::gSlParams = QStringList();
    QStringList& lista = *zentra::gSlParams;

    const QString original = pStParametros;
    const QStringView t(original);
    qsizetype inicio = 0, fin = t.size();
    const auto recortar = [&] {
        while (inicio < fin && !EsVisible(t.at(inicio))) ++inicio;
        while (fin > inicio && !EsVisible(t.at(fin - 1))) --fin;
    };

    for (;;) {
        qsizetype ultimo = fin - 1;  // the last visible character of the text
        while (ultimo >= inicio && !EsVisible(t.at(ultimo))) --ultimo;
        if (ultimo < inicio) break;

        // The token is t[inicio, finToken): every character up to a blank, except a quote that opens
        // a quoted value (one before any visible character; elsewhere it belongs to the value).
        bool visible = false;
        qsizetype finToken = fin;
        qsizetype comilla = -1;
        for (qsizetype i = inicio; i < fin; ++i) {
            const QChar c = t.at(i);
            if (c == kBlanco) {
                finToken = i;
                break;
            }
            if (c == kComilla && !visible) {
                comilla = i;
                break;
            }
            if (EsVisible(c)) visible = true;
        }

        if (comilla >= 0) {
            const qsizetype desde = comilla + 1;
            const qsizetype cierre = t.indexOf(kComilla, desde);
            if (cierre < 0) {
                // Unclosed: an empty value, and the rest is split as usual.
                lista << QString();
                inicio = desde;
            } else {
                lista << Recortar(t.mid(desde, cierre - desde));
                inicio = cierre + 1;
            }
        } else {
            // The token stands at the front of the text, so its first occurrence is the front.
            lista << Recortar(t.mid(inicio, finToken - inicio));
            inicio = finToken;
        }
        recortar();
    }

    // The first filter clause in the list's order is the one that stays in the variable.
    QStringList valores;
    valores.reserve(lista.size());
    QString filtro;
    bool hayFiltro = false;
    for (QString& valor : lista) {
        if (valor.toUpper().startsWith(QLatin1String("AND"))) {
            if (!hayFiltro) filtro = std::move(valor);
            hayFiltro = true;
        } else {
            valores << std::move(valor);
        }
    }
    lista = std::move(valores);
    // Without a filter clause the variable keeps what the split left of it: nothing, unless the
    // text was blank from the start.
    pStParametros = hayFiltro ? filtro : t.mid(inicio, fin - inicio).toString();
}
