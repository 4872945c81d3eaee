#include "SepararParametros.h"
#include "Globals.h"

namespace {

const QChar kBlanco = QLatin1Char(' ');
const QChar kComilla = QLatin1Char('"');

}  // namespace

// Not QString::trimmed: that one knows Unicode white space but keeps control characters.
QString Recortar(const QString& pStTexto)
{
    const auto esBlanco = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype first = 0, last = pStTexto.size();
    while (first < last && esBlanco(pStTexto.at(first))) ++first;
    while (last > first && esBlanco(pStTexto.at(last - 1))) --last;
    return pStTexto.mid(first, last - first);
}

void SepararParametros(QString& pStParametros)
{
    zentra::gSlParams = QStringList();
    QStringList& lista = *zentra::gSlParams;

    QString& texto = pStParametros;
    while (!Recortar(texto).isEmpty()) {
        QString token;
        bool citado = false;
        const QString textoRecortado = Recortar(texto);
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const QChar c = texto.at(i);
            // A quote after visible characters belongs to the value (see the header).
            const bool abreComillas = c == kComilla && Recortar(token).isEmpty();
            if (c != kBlanco && !abreComillas) token += c;
            if (c == kBlanco) break;
            if (Recortar(token) == textoRecortado) break;
            if (abreComillas) {
                texto.remove(0, i + 1);
                const qsizetype cierre = texto.indexOf(kComilla);
                if (cierre < 0) {
                    // Unclosed: an empty value, and the rest is split as usual.
                    lista << QString();
                    texto = Recortar(texto);
                } else {
                    lista << Recortar(texto.left(cierre));
                    texto = Recortar(texto.mid(cierre + 1));
                }
                citado = true;
                break;
            }
        }
        // The token is complete: the scan stopped at a blank or at the end of the last value (a scan
        // that ran off the end is taken as complete too, so no text can loop for ever).
        if (!citado) {
            lista << Recortar(token);
            if (!token.isEmpty()) {
                const qsizetype at = texto.indexOf(token);
                if (at >= 0) texto.remove(at, token.size());
            }
            texto = Recortar(texto);
        }
    }

    // Backwards, so that the first filter clause in the text is the one that stays.
    for (qsizetype k = lista.size() - 1; k >= 0; --k) {
        if (lista.at(k).toUpper().startsWith(QLatin1String("AND"))) {
            pStParametros = lista.takeAt(k);
        }
    }
}
