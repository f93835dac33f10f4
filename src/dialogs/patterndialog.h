#pragma once

#include <QColor>
#include <QDialog>

#include <memory>

class CMenuColor;
class QPushButton;

namespace Ui {
class UIPattern;
}

// Picks one of twelve hatch styles and a foreground and background colour.
// The result is one pattern element with a background rect and one or two
// lines, without id (getPatternXml); its lengths are user units.
class CDlgPattern : public QDialog
{
    Q_OBJECT
public:
    static constexpr int StyleCount = 12;

    CDlgPattern();
    ~CDlgPattern() override;

    QString getPatternXml() const;

    int style() const { return m_style; }
    QColor foreColor() const { return m_foreColor; }
    QColor backColor() const { return m_backColor; }

public slots:
    void OnMenuForeColor(const QColor &color);
    void OnMenuBackColor(const QColor &color);
    void OnForeColor();
    void OnBackColor();
    void OnOK();
    void OnCancel();
    void Button1();
    void Button2();
    void Button3();
    void Button4();
    void Button5();
    void Button6();
    void Button7();
    void Button8();
    void Button9();
    void Button10();
    void Button11();
    void Button12();

private:
    void fitColourLabels();
    void loadStyleIcons();
    void updatePreview();
    void setStyle(int style);
    QPushButton *styleButton(int style) const;

    std::unique_ptr<Ui::UIPattern> ui;
    int m_style = 0;
    QColor m_foreColor = Qt::black;
    QColor m_backColor = Qt::white;
    CMenuColor *m_foreMenu = nullptr;
    CMenuColor *m_backMenu = nullptr;
};
