#pragma once

#include <ui/checks/check_kind.h>
#include <xml/checks/xsd_schema.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace tarn {

class IDataBlock;
class TCheckCollection;

// One mapping row of a form bound to its schema item and to the page: the data-entry control of
// the field FieldName (inside the frame FrameName when given), or, for FieldName "block", the
// frame FrameName.
class TXSDRuleItem
{
public:
    virtual ~TXSDRuleItem() = default;

    TXSDItem *SchemaItem = nullptr; // owned by the ruler's schema; null: the path is not in it
    QString XmlPath;
    QString FieldName;
    QString Caption;
    QString FrameName;
    QPointer<QWidget> Control;   // not owned
    IDataBlock *Block = nullptr; // not owned; the frame lives as long as the page

    virtual void AssignTo(TXSDRuleItem &dest) const;
    bool IsBlock() const { return FieldName == u"block"; }
};

class TXSDRuleCollection final
{
public:
    TXSDRuleItem &Add();
    TXSDRuleItem &GetItem(int index) const { return *m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TXSDRuleItem>> m_items;
};

// The required-field rules of one document form: its XSD template for the recipient, walked into
// items, and its mapping rows bound to the page's controls and frames. Every time the page
// prepares its checks, FillCheckCollection turns each rule into a check that follows what the
// user has entered: an element the schema requires inside an optional one is required only
// while that optional one is in use, and the alternatives of a choice are all optional. The page
// keeps a ruler while the form code and recipient stay the same. GUI thread.
class TXSDRuler final
{
public:
    // Builds the rules of the form formCode for recipient dc from descriptor orderDescId's
    // template and mapping, the document's root element rootName, and binds them to view.
    // Without a template, a mapping or a loadable schema the ruler IsEmpty and LastError says
    // why. Throws Exception when a mapped field or frame is missing on view, and the database's
    // and unpacking's errors.
    TXSDRuler(int orderDescId, QWidget *view, const QString &rootName, const QString &formCode,
              const QString &dc);
    ~TXSDRuler();
    Q_DISABLE_COPY_MOVE(TXSDRuler)

    bool IsEmpty() const { return m_rules == nullptr; }
    const QString &LastError() const { return m_lastError; }
    // Null when IsEmpty.
    const TXSDRuleCollection *Rules() const { return m_rules.get(); }
    const TSchemaDocHelper &Schema() const { return *m_schema; }

    // Adds one check per rule from the values the page's controls show now, and gives every
    // bound frame its state; nothing when IsEmpty.
    void FillCheckCollection(TCheckCollection &checks);

    // The check kind of a rule: required, to be left empty (also when its path is not in the
    // schema), or only marked.
    static TCheckKind RuleState(const TXSDRuleItem &rule);

private:
    bool loadRules(TXSDRuleCollection &rules);
    bool buildRules(const QByteArray &xsd, const TXSDRuleCollection &rules);
    void bindControls(QWidget *view);
    void refreshValues();

    std::unique_ptr<TSchemaDocHelper> m_schema;
    std::unique_ptr<TXSDRuleCollection> m_rules;
    int m_orderDescId;
    QString m_dc;
    QString m_formCode;
    QString m_rootName;
    QString m_lastError;
};

} // namespace tarn
