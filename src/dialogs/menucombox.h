#pragma once

#include <QMenu>

// The strip menu of line widths (type 0) or dash types (type 1): one button
// per 20-pixel row of the type's strip picture, entry k showing row k.
class CMenuCombox : public QMenu
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;
    static constexpr int EntryWidth = 80;

    explicit CMenuCombox(QWidget *parent = nullptr);

    // Adds the entries of type; called once, right after construction.
    void addEntries(int type);
    int entryCount() const { return m_entryCount; }

    // ":/images/linewidth.png" for type 0, ":/images/linetype.png" otherwise.
    static QString stripPicture(int type);

signals:
    void OnSelect(int nIndex);

public slots:
    void OnSelected();

private:
    int m_entryCount = 0;
};
