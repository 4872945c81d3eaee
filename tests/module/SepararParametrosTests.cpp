#include "SepararParametros.h"
#include "Globals.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <random>

using namespace Qt::StringLiterals;

namespace {

struct Caso {
    const char* nombre;
    const char16_t* texto;
    QStringList lista;
    const char16_t* filtro;
};

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

void PrintTo(const Caso& c, std::ostream* os) { *os << Q(c.texto).toStdString(); }

const Caso kCasos[] = {
    {"TwoValues", u"alpha beta", {u"alpha"_s, u"beta"_s}, u""},
    {"BlanksBetweenAndAfter", u"alpha   beta   ", {u"alpha"_s, u"beta"_s}, u""},
    {"AFilterBetweenValues", u"alpha \"and cod_empl > 10\" beta", {u"alpha"_s, u"beta"_s}, u"and cod_empl > 10"},
    {"AQuotedValueWithBlanks", u"\"  a  b  \" x", {u"a  b"_s, u"x"_s}, u""},
    {"AnEmptyQuotedValue", u"x \"\" y", {u"x"_s, u""_s, u"y"_s}, u""},
    {"TheFirstOfTwoFilters", u"\"AND a = 1\" x \"aNd b = 2\"", {u"x"_s}, u"AND a = 1"},
    {"AnUnquotedFilter", u"andes x", {u"x"_s}, u"andes"},
    {"AnUnquotedFilterInCapitals", u"ANDx alpha andy", {u"alpha"_s}, u"ANDx"},
    {"AFilterWordAtTheEnd", u"x AND", {u"x"_s}, u"AND"},
    {"AFilterAlone", u"Andina", {}, u"Andina"},
    {"AndInsideAWord", u"bandera", {u"bandera"_s}, u""},
    {"ALeadingBlank", u" alpha beta", {u""_s, u"alpha"_s, u"beta"_s}, u""},
    {"AnUnclosedQuote", u"alpha \"beta gamma", {u"alpha"_s, u""_s, u"beta"_s, u"gamma"_s}, u""},
    {"AQuoteAlone", u"\"", {u""_s}, u""},
    {"ATabInsideAValue", u"al\tpha beta", {u"al\tpha"_s, u"beta"_s}, u""},
    {"ATrailingTab", u"alpha\t", {u"alpha"_s}, u""},
    // The same value twice: each pass takes the first occurrence.
    {"TheSameValueTwice", u"alpha alpha", {u"alpha"_s, u"alpha"_s}, u""},
    // A closing quote glued to the next value still closes the quoted one.
    {"AClosingQuoteGluedToTheNextValue", u"\"a b\"c", {u"a b"_s, u"c"_s}, u""},
    // A quote inside an unquoted value is an ordinary character of it.
    {"AQuoteInsideAnUnquotedValue", u"ab\"cd ef", {u"ab\"cd"_s, u"ef"_s}, u""},
    {"AccentedLetters", u"ñandú \"árbol de año\"", {u"ñandú"_s, u"árbol de año"_s}, u""},
};

class SepararParametrosCases : public testing::TestWithParam<Caso> {};

// Each text split into the host's values and its filter, whatever an earlier load left.
TEST_P(SepararParametrosCases, SplitsTheValuesAndTheFilter)
{
    const Caso& caso = GetParam();
    zentra::gSlParams = QStringList{QStringLiteral("de una carga anterior")};
    QString texto = Q(caso.texto);
    SepararParametros(texto);
    ASSERT_TRUE(zentra::gSlParams.has_value());
    EXPECT_EQ(*zentra::gSlParams, caso.lista);
    EXPECT_EQ(texto, Q(caso.filtro));
}

INSTANTIATE_TEST_SUITE_P(Cases, SepararParametrosCases, testing::ValuesIn(kCasos), zentra::test::CaseParamName<Caso>);

// The host allows 32,767 characters; a text at that size is split in one piece, without looping.
TEST(SepararParametros, ALongText)
{
    QString texto = QString(32000, QLatin1Char('x')) + QStringLiteral(" \"and c = 1\" y");
    SepararParametros(texto);
    ASSERT_EQ(zentra::gSlParams->size(), 2);
    EXPECT_EQ(zentra::gSlParams->at(0).size(), 32000);
    EXPECT_EQ(texto, QStringLiteral("and c = 1"));
}

}  // namespace

namespace {

// The split as first written, one pass rescanning the whole rest of the text: slow on long texts,
// but a plain reading of the rules, so the fast split must agree with it on every text.
QStringList SepararComoAntes(QString& texto)
{
    const QChar blanco = QLatin1Char(' '), comilla = QLatin1Char('"');
    QStringList lista;
    while (!Recortar(texto).isEmpty()) {
        QString token;
        bool citado = false;
        const QString textoRecortado = Recortar(texto);
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const QChar c = texto.at(i);
            const bool abreComillas = c == comilla && Recortar(token).isEmpty();
            if (c != blanco && !abreComillas) token += c;
            if (c == blanco) break;
            if (Recortar(token) == textoRecortado) break;
            if (abreComillas) {
                texto.remove(0, i + 1);
                const qsizetype cierre = texto.indexOf(comilla);
                if (cierre < 0) {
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
        if (!citado) {
            lista << Recortar(token);
            if (!token.isEmpty()) {
                const qsizetype at = texto.indexOf(token);
                if (at >= 0) texto.remove(at, token.size());
            }
            texto = Recortar(texto);
        }
    }
    for (qsizetype k = lista.size() - 1; k >= 0; --k)
        if (lista.at(k).toUpper().startsWith(QLatin1String("AND"))) texto = lista.takeAt(k);
    return lista;
}

TEST(SepararParametros, AgreesWithThePlainReadingOnRandomTexts)
{
    // Letters that spell AND in any case, blanks, quotes, a tab, a control character and a non-ASCII one.
    const QString alfabeto = QStringLiteral("aAnNdDx  \"\t\x01\u00F1");
    std::mt19937 azar(20261224);
    for (int n = 0; n < 20000; ++n) {
        QString texto;
        const int largo = static_cast<int>(azar() % 24);
        for (int i = 0; i < largo; ++i) texto += alfabeto.at(static_cast<qsizetype>(azar() % alfabeto.size()));
        QString esperado = texto;
        const QStringList lista = SepararComoAntes(esperado);
        QString obtenido = texto;
        SepararParametros(obtenido);
        ASSERT_EQ(*zentra::gSlParams, lista) << texto.toStdString();
        ASSERT_EQ(obtenido, esperado) << texto.toStdString();
    }
}

}  // namespace
