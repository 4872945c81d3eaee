#pragma once
// Combo box with a list of codes beside the shown list: Items() are the entries shown, Codigos()
// the code at the same position. Both are the suite's string lists; changing Items rebuilds the
// entries (keeping the selected position when it still exists).
#include "SStrings.h"
#include <QComboBox>

namespace zentra {

class TZsCmbCodigo : public QComboBox {
    Q_OBJECT
public:
    explicit TZsCmbCodigo(QWidget* parent = nullptr, const QString& name = QString());

    SStrings& Items() { return m_items; }
    SStrings& Codigos() { return m_codigos; }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    // The code of the selected entry; empty when none is selected or it has no code.
    QString Codigo() const;
    // Selects the entry with that code; false (selection unchanged) when there is none.
    bool SetCodigo(const QString& code);
    void SetDropDownCount(int count) { setMaxVisibleItems(count); }

private:
    void RebuildItems();
    SStrings m_items;
    SStrings m_codigos;
};

}  // namespace zentra
