/*
 * Joins three sources into required-field checks: an XSD template, mapping rows from the
 * descriptor, and the widgets of a page. The constructor does the joining once, in a fixed order:
 * template, mapping rows, schema lookup, then widget binding. A failure before binding leaves the
 * ruler without rules and with an error text, while a widget that cannot be found throws. Each
 * later call to fill the checks copies the current control texts into the shared schema items
 * first and only then asks those items for their state.
 */
#include "xsd_rules.h"

#include <platform/core/exceptions.h>
#include <ui/checks/check_collection.h>
#include <ui/controls/control_access.h>
#include <ui/forms/data_block.h>
#include <ui/forms/frame_base.h>
#include <xml/checks/xsd_template_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Copies the pointers as they are, so both rules then refer to the same schema item, control and
// frame.
void TXSDRuleItem::AssignTo(TXSDRuleItem &dest) const
{
    dest.SchemaItem = SchemaItem;
    dest.XmlPath = XmlPath;
    dest.FieldName = FieldName;
    dest.Caption = Caption;
    dest.FrameName = FrameName;
    dest.Control = Control;
    dest.Block = Block;
}

TXSDRuleItem &TXSDRuleCollection::Add()
{
    // Items are held by pointer, so a reference returned here stays valid when the vector grows on
    // later calls.
    m_items.push_back(std::make_unique<TXSDRuleItem>());
    return *m_items.back();
}

TXSDRuler::TXSDRuler(int orderDescId, QWidget *view, const QString &rootName,
                     const QString &formCode, const QString &dc)
    : m_schema(std::make_unique<TSchemaDocHelper>())
    , m_orderDescId(orderDescId)
    , m_dc(dc)
    , m_formCode(formCode)
    , m_rootName(rootName)
{
    const std::optional<QByteArray> xsd = LoadXSDTemplate(m_orderDescId, m_dc, m_formCode);
    if (!xsd) {
        m_lastError = u"Система не может проверить обязательность полей. Отсутствует шаблон "
                      "формы %1 для получателя %2"_s.arg(m_formCode, m_dc);
        return;
    }
    TXSDRuleCollection rows;
    // Either failure returns with m_rules still null, which is what IsEmpty tests; bindControls
    // dereferences m_rules and must not run then.
    if (!loadRules(rows) || !buildRules(*xsd, rows))
        return;
    bindControls(view);
}

TXSDRuler::~TXSDRuler() = default;

bool TXSDRuler::loadRules(TXSDRuleCollection &rules)
{
    const QList<TXSDRuleRow> rows = LoadXSDRuleRows(m_orderDescId);
    if (rows.isEmpty()) {
        m_lastError = u"Система не может проверить обязательность полей. Не найдено соответствие "
                      "между полями форм и xsd-форматом документа [%1 для получателя %2]"_s.arg(
                          m_formCode, m_dc);
        return false;
    }
    for (const TXSDRuleRow &row : rows) {
        TXSDRuleItem &rule = rules.Add();
        rule.FieldName = row.FieldName;
        rule.Caption = row.Caption;
        rule.XmlPath = row.XmlPath;
        rule.FrameName = row.FrameName;
    }
    return true;
}

bool TXSDRuler::buildRules(const QByteArray &xsd, const TXSDRuleCollection &rules)
{
    if (!m_schema->LoadSchema(xsd)) {
        m_lastError = u"Система не может проверить обязательность полей. Требуется установка "
                      "xml-парсера (MSXML 4.0)"_s;
        return false;
    }
    m_schema->NormalizeChoices();
    // Built aside and moved into m_rules only when complete.
    auto built = std::make_unique<TXSDRuleCollection>();
    for (int i = 0; i < rules.Count(); ++i) {
        TXSDRuleItem &rule = built->Add();
        rules.GetItem(i).AssignTo(rule);
        // The rows arrive without a schema item. A path the schema lacks gives null here, and
        // RuleState later turns that into "must be empty".
        rule.SchemaItem = m_schema->FindItem(m_rootName, rule.XmlPath);
    }
    m_rules = std::move(built);
    return true;
}

void TXSDRuler::bindControls(QWidget *view)
{
    const QString viewName = view != nullptr ? view->objectName() : QString();
    for (int i = 0; i < m_rules->Count(); ++i) {
        TXSDRuleItem &rule = m_rules->GetItem(i);
        // A rule gets either a frame or a control, never both; FillCheckCollection relies on a
        // block rule having its frame.
        if (rule.IsBlock()) {
            rule.Block = TFrameBaseTypeF::FindFrameByName(view, rule.FrameName);
            if (rule.Block == nullptr)
                throw Exception(u"На форме \"%1\" не нашлось блока \"%2\" для ноды \"%3\""_s.arg(
                    viewName, rule.FrameName, rule.XmlPath));
        } else {
            rule.Control = FindComponentByField(view, rule.FieldName, rule.FrameName);
            if (rule.Control == nullptr)
                throw Exception(u"На форме \"%1\" не нашлось поля \"%2\" для ноды \"%3\""_s.arg(
                    viewName, rule.FieldName, rule.XmlPath));
        }
    }
}

void TXSDRuler::refreshValues()
{
    for (int i = 0; i < m_rules->Count(); ++i) {
        const TXSDRuleItem &rule = m_rules->GetItem(i);
        if (rule.SchemaItem == nullptr)
            continue;
        // Cleared first so that a rule without a live control, such as a block rule, leaves no old
        // text behind.
        rule.SchemaItem->Value.clear();
        if (rule.Control != nullptr)
            rule.SchemaItem->Value = GetTextFromComponent(rule.Control);
    }
}

TCheckKind TXSDRuler::RuleState(const TXSDRuleItem &rule)
{
    if (rule.SchemaItem == nullptr)
        return TCheckKind::ckMustBeEmpty;
    switch (rule.SchemaItem->RequiredState()) {
    case TXSDRequiredState::Required:
        return TCheckKind::ckRequired;
    case TXSDRequiredState::Optional:
        return TCheckKind::ckOptional;
    case TXSDRequiredState::Prohibited:
        break;
    }
    return TCheckKind::ckMustBeEmpty;
}

// The state a frame of a block rule gets: 1 must be filled, 2 must be empty, 0 no demand.
static int blockModeOf(TCheckKind kind)
{
    switch (kind) {
    case TCheckKind::ckRequired:
        return 1;
    case TCheckKind::ckMustBeEmpty:
        return 2;
    // Optional lands here: a frame that may be filled or left empty gets 0.
    default:
        return 0;
    }
}

void TXSDRuler::FillCheckCollection(TCheckCollection &checks)
{
    if (IsEmpty())
        return;
    // Must finish for all rules before the first RuleState call, because an item's state can
    // depend on values entered for other items.
    refreshValues();
    for (int i = 0; i < m_rules->Count(); ++i) {
        const TXSDRuleItem &rule = m_rules->GetItem(i);
        const TCheckKind kind = RuleState(rule);
        if (rule.IsBlock()) {
            const int mode = blockModeOf(kind);
            checks.AddBlockCheck(rule.Block, mode, rule.Caption);
            // The frame receives the same mode as its check: a required block gets 1 in both
            // places.
            rule.Block->SetBlockState(quint8(mode));
        } else {
            checks.AddCheck(rule.FieldName, rule.Caption, kind).FrameName = rule.FrameName;
        }
    }
}

} // namespace tarn
