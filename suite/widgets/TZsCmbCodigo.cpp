/*
 * Keeps a combo box's entries in step with a string list that calls back when it changes, and
 * translates the selected position to and from a parallel list of codes.
 */
#include "TZsCmbCodigo.h"
#include <QSignalBlocker>

namespace zentra {

TZsCmbCodigo::TZsCmbCodigo(QWidget* parent, const QString& name)
    : QComboBox(parent), m_items([this] { RebuildItems(); })
{
    if (!name.isEmpty()) setObjectName(name);
}

void TZsCmbCodigo::RebuildItems()
{
    const int index = currentIndex();
    {
        // Rebuilding is not the user's choice: no change signals for it.
        const QSignalBlocker blocker(this);
        clear();
        addItems(m_items.Lines());
        // With position 4 selected and 3 entries left, nothing stays selected.
        setCurrentIndex(index < count() ? index : -1);
    }
    if (currentIndex() != index) emit currentIndexChanged(currentIndex());
}

QString TZsCmbCodigo::Codigo() const
{
    const int i = currentIndex();
    return i >= 0 && i < m_codigos.Count() ? m_codigos[i] : QString();
}

bool TZsCmbCodigo::SetCodigo(const QString& code)
{
    // Of duplicate codes the first is selected.
    for (int i = 0; i < m_codigos.Count(); ++i) {
        if (m_codigos[i] == code) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

}  // namespace zentra
