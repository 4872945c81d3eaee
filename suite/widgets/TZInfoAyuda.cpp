/*
 * Keeps help keys and information entries as dynamic properties on the labels and shows them when
 * a label is pressed. Both ways of adding help end in Watch, which puts this object's event filter
 * on the label; the filter then builds the text afresh from the properties, so later changes show
 * at the next press.
 */
#include "TZInfoAyuda.h"
#include "MessageService.h"
#include <QEvent>
#include <QLabel>

namespace zentra {

namespace {
const char* const kKeys = "LlavesAyuda";
const char* const kInfo = "InformacionAyuda";
const char* const kWatched = "LlavesAyudaVigiladas";
}  // namespace

TZInfoAyuda::TZInfoAyuda(QObject* owner, const QString& name) : QObject(owner)
{
    if (!name.isEmpty()) setObjectName(name);
}

void TZInfoAyuda::Watch(QLabel* label)
{
    // The mark sits on the label, so a label given help several times, even through different
    // instances, shows one message per press.
    if (label->property(kWatched).toBool()) return;
    label->setProperty(kWatched, true);
    label->installEventFilter(this);
}

void TZInfoAyuda::AsignarEventosMouseDown(const QList<QLabel*>& labels, int lastIndex, const QVariant& keys)
{
    QStringList list;
    // Other variants are read as a list and each element as text; an invalid one gives no keys and
    // so empties the label's list.
    if (keys.typeId() == QMetaType::QStringList) list = keys.toStringList();
    else
        for (const QVariant& k : keys.toList()) list << k.toString();
    // lastIndex is inclusive and cut to the list: with 3 labels, 5 covers 0 to 2 and -1 covers
    // none.
    for (int i = 0; i <= lastIndex && i < labels.size(); ++i) {
        QLabel* label = labels.at(i);
        if (!label) continue;
        label->setProperty(kKeys, list);
        Watch(label);
    }
}

void TZInfoAyuda::CrearLlavesInformacion(const QString& key, const QString& field, QLabel* label)
{
    if (!label) return;
    QStringList info = label->property(kInfo).toStringList();
    // One entry holds both parts as "key\nfield", which Informacion cuts at the first line break.
    // Only an identical pair is dropped; the same key with another field is added.
    const QString entry = key + QLatin1Char('\n') + field;
    if (!info.contains(entry)) info << entry;
    label->setProperty(kInfo, info);
    Watch(label);
}

QStringList TZInfoAyuda::Llaves(const QLabel* label)
{
    return label ? label->property(kKeys).toStringList() : QStringList();
}

QList<QPair<QString, QString>> TZInfoAyuda::Informacion(const QLabel* label)
{
    QList<QPair<QString, QString>> out;
    if (!label) return out;
    for (const QString& entry : label->property(kInfo).toStringList()) {
        const qsizetype cut = entry.indexOf(QLatin1Char('\n'));
        out << qMakePair(entry.left(cut), entry.mid(cut + 1));
    }
    return out;
}

QString TZInfoAyuda::Texto(const QLabel* label)
{
    QString text =
        QStringLiteral("Ayuda de \"%1\"").arg(label ? QString(label->text()).remove(QLatin1Char('&')) : QString());
    const QStringList keys = Llaves(label);
    text += keys.isEmpty() ? QStringLiteral("\nSin llaves de ayuda.")
                           : QStringLiteral("\nLlaves: ") + keys.join(QStringLiteral(", "));
    for (const auto& [key, field] : Informacion(label))
        text += QStringLiteral("\nInformación: %1 (campo %2)").arg(key, field);
    return text;
}

bool TZInfoAyuda::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            Guard([&] { ShowMessage(Texto(label), MessageKind::Information); });
            // The press is consumed, so the label itself does not receive it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zentra
