#pragma once

#include "model/svgelement.h"
#include "model/svgstylerule.h"
#include "model/svgurlrefs.h"

#include <QHash>

#include <memory>
#include <vector>

// A "style" element: a CSS sheet of class rules. Its rules are found
// document-wide by class name (CSVGDocument::findStyleRule); the element is
// listed with its document from construction to destruction.
class CSVGElementStyle : public CSVGElement
{
    Q_OBJECT

public:
    explicit CSVGElementStyle(CSVGDocument *document);
    ~CSVGElementStyle() override;

    // The base copy with a copy of every rule.
    std::unique_ptr<CSVGElement> duplicate(bool deep) override;
    // The own text plus the text of the character-data children, parsed as a sheet.
    void textChanged() override;

    // The rules this element created or copied, in order of creation.
    QList<CSVGStyleRule *> rules() const;
    // The first own rule of exactly that name; null when there is none.
    CSVGStyleRule *findRule(const QString &name) const;
    // Reads every ".a,.b{...}" block: a class that no sheet of the document
    // has yet becomes a new rule here; an existing rule, wherever it lives,
    // takes the block's declarations. Rules are never removed.
    void parseSheet(const QString &text);
    // Renames class selectors and "url(#id)" references in the sheet text
    // itself (the own text and the character-data children), so that rules
    // renamed in memory are saved under their new names. The text is scanned
    // the way parseSheet reads it; everything else in it stays as it was.
    void rewriteSheetText(const QMap<QString, QString> &renamedClasses,
                          const CSVGUrlRefs::RenamedIds &renamedIds);

    // Indexes the rules by name again; after rules were renamed from outside.
    void reindexRules();

private:
    CSVGStyleRule *addRule(std::unique_ptr<CSVGStyleRule> rule);

    std::vector<std::unique_ptr<CSVGStyleRule>> m_rules;
    // The first rule of each name, so that a sheet of many rules reads in
    // linear time.
    QHash<QString, CSVGStyleRule *> m_ruleIndex;
};
