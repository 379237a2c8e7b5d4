#pragma once

#include <ui/forms/directory_item_base.h>

#include <QDate>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class TfrmAnketaLegal;
class TfrmAnketaIndividual;
} // namespace Ui

namespace tarn {

class IAnketaForm;
class TCodeEdit;

// The versions of a depositor's questionnaire, one form class each.
enum class TAnketaVersion { J, I, IV2, JV2, J3, J4 };

// What the rules table says of one field in one version: whether the form shows it, whether it
// is required in modes 0, 1 and 2 before the version's own rules (country, INN, legal type...),
// the exact length it must have when filled, whether only digits are allowed, and the caption
// its label takes in the version (empty: the caption of the form's layout).
struct TAnketaFieldRule
{
    QString Field;
    bool Shown = false;
    bool Required[3] = {false, false, false};
    int Length = 0;
    bool Digits = false;
    QString Caption;
};

// The rules of every field of the person kind of version (fields the version does not show
// come back with Shown false).
QList<TAnketaFieldRule> AnketaRules(TAnketaVersion version);

// The editor of one questionnaire row (the order pages' ankets or the depositors directory)
// in one version. The version's table rows (AnketaRules) place and mark the fields; each
// version class adds only its own rules in AdjustRequired and CheckData. Versions of the
// older rules mark required controls by colour and ask about what is unfilled on closing;
// later ones build checks of the check collection. Created without an owner by the choosers
// below; GUI thread.
class TfrmDirectoryItemAnketa : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAnketa)

public:
    ~TfrmDirectoryItemAnketa() override;

    TAnketaVersion Version() const { return m_version; }
    // 0 the directories, 1 and 2 the lighter rules of the order pages.
    int Mode() const { return m_mode; }
    virtual void SetMode(int mode);
    virtual bool IsRussia() const = 0;
    // Closed with OK the last time it was shown.
    bool Confirmed() const { return m_confirmed; }

    void SetDataSet(TDataSet *dataSet) override;
    void SetupChecks(TDataSet *dataSet) override;
    bool Execute() override;

    // The names of the required (by colour), enabled, bound controls whose field is empty,
    // each by its label: "Не заполнено поле: \r\t«…»" or, from two on, "Не заполнены поля: …".
    // True when none is empty.
    bool CheckMarkedFields(QString &text) const;
    // The version's checks into the syntax checker's current run, nothing shown; true when
    // they found nothing (the questionnaire pages check an order's questionnaires this way).
    virtual bool RunChecks();
    // Binds the person code edit to fieldName (the order pages keep it in PERSON_C).
    void BindPersonCode(const QString &fieldName);

    // The edit of a field (null when the person kind has none) and its text.
    QLineEdit *Control(const QString &field) const;
    QString Text(const QString &field) const;
    // The caption of a field's label, without a closing colon.
    QString Caption(const QString &field) const;
    // Whether the field is required in the current state of the form.
    bool IsRequired(const QString &field) const { return m_required.contains(field); }
    QWidget *ButtonPanel() const;

    // Recomputes what is required from the table and the version's rules and marks it; the
    // form calls it on showing, on SetMode and when a field that rules depend on is left.
    void UpdateRules();

protected:
    TfrmDirectoryItemAnketa(TAnketaVersion version, QWidget *parent);

    // The version's own rules over the table's required set.
    virtual void AdjustRequired(QSet<QString> &required);
    // Whether required controls are marked by colour rather than by checks.
    virtual bool MarksByColour() const = 0;

    void FormShow() override;
    void UpdateData() override;

    // The row is open and its dataset takes changes (the questionnaire rules change fields
    // themselves only then).
    bool CanEdit() const;
    // Writes value into the field of the current row (putting the row into edit state).
    void SetValue(const QString &field, const QString &value);
    // The region of a person abroad is "9999" and cannot be changed.
    void ApplyRegionRule();
    // Brings the page "Общие" to the front.
    void ShowCommonPage();
    // Adds an error of the form's own rules into the syntax checker's run.
    void AddError(const QString &text, const QString &field, int page);
    QList<TAnketaFieldRule> m_rules;

private:
    void bindControls();
    // The lookups of the code fields in their directories; the legal-form picker of the later
    // legal versions.
    void setupLookups();
    // The read-only edit beside a code field that shows the code's name.
    QLineEdit *nameEditOf(const QString &field) const;
    // The legal form picked: its name goes into org_form.
    void takeOrgLegalForm();
    // The picker takes a choice only while the row is being edited.
    void updateOrgLegalFormLookup();
    bool isRowEdited() const;
    void markByColour();
    void rebuildRequiredChecks();

    std::unique_ptr<Ui::TfrmAnketaLegal> m_legal;
    std::unique_ptr<Ui::TfrmAnketaIndividual> m_individual;
    TAnketaVersion m_version;
    int m_mode = 0;
    bool m_confirmed = false;
    bool m_updating = false;
    QSet<QString> m_required;
    QString m_personCodeField = QStringLiteral("person_code");
    TCodeEdit *m_orgLegalForm = nullptr; // child of the body; null unless the version picks
    QMetaObject::Connection m_stateConnection;
};

// The version-2 base: the payment page of the version-2 block, UpdateMarks and CollectErrors.
class TfrmDirectoryItemAnketaV2 : public TfrmDirectoryItemAnketa
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAnketaV2)

public:
    ~TfrmDirectoryItemAnketaV2() override;
    void UpdateMarks() { UpdateRules(); }
    virtual void CollectErrors(QString &text) = 0;

protected:
    TfrmDirectoryItemAnketaV2(TAnketaVersion version, QWidget *parent);
};

// Legal entity, version 1: marks by colour; after the dialog cycle asks about what is
// unfilled or malformed.
class TfrmDirectoryItemAnketaJ final : public TfrmDirectoryItemAnketa
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAnketaJ)

public:
    explicit TfrmDirectoryItemAnketaJ(QWidget *parent = nullptr);
    ~TfrmDirectoryItemAnketaJ() override;
    bool IsRussia() const override;
    bool RunChecks() override;

protected:
    void AdjustRequired(QSet<QString> &required) override;
    bool MarksByColour() const override { return true; }
    bool FormCloseQuery(int &modalResult) override;

private:
    // The closing questions; true when the user went back to editing.
    bool keepOpenOnClosing(bool accepted);
    QString digitsError() const;
    bool bothInnAndIin() const;
};

// Individual, version 1: rules through the check collection.
class TfrmDirectoryItemAnketaI : public TfrmDirectoryItemAnketa
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAnketaI)

public:
    explicit TfrmDirectoryItemAnketaI(QWidget *parent = nullptr);
    ~TfrmDirectoryItemAnketaI() override;
    bool IsRussia() const override;

protected:
    TfrmDirectoryItemAnketaI(TAnketaVersion version, QWidget *parent);
    void AdjustRequired(QSet<QString> &required) override;
    bool MarksByColour() const override { return false; }
    bool CheckData() override;

private:
    void init();
};

// Individual, version 2: both accounts of 20 characters that differ.
class TfrmDirectoryItemAnketaIV2 final : public TfrmDirectoryItemAnketaI
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAnketaIV2)

public:
    explicit TfrmDirectoryItemAnketaIV2(QWidget *parent = nullptr);
    ~TfrmDirectoryItemAnketaIV2() override;

protected:
    bool CheckData() override;
};

// Legal entity, version 2: marks by colour; OK lists the errors and, unless the user goes
// back to editing, closes without the dialog cycle.
class TfrmDirectoryItemAnketaJV2 : public TfrmDirectoryItemAnketaV2
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAnketaJV2)

public:
    explicit TfrmDirectoryItemAnketaJV2(QWidget *parent = nullptr);
    ~TfrmDirectoryItemAnketaJV2() override;
    void SetMode(int mode) override;
    bool IsRussia() const override;
    void CollectErrors(QString &text) override;
    bool RunChecks() override;

protected:
    TfrmDirectoryItemAnketaJV2(TAnketaVersion version, QWidget *parent);
    void AdjustRequired(QSet<QString> &required) override;
    bool MarksByColour() const override { return true; }
    bool OkCloseQuery() override;
    void CheckBeforeSave(QString &errorText) override;
};

// Legal entity, version 3: the KPP; rules through the check collection.
class TfrmDirectoryItemAnketaJ3 : public TfrmDirectoryItemAnketaJV2
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAnketaJ3)

public:
    explicit TfrmDirectoryItemAnketaJ3(QWidget *parent = nullptr);
    ~TfrmDirectoryItemAnketaJ3() override;
    bool RunChecks() override;

protected:
    TfrmDirectoryItemAnketaJ3(TAnketaVersion version, QWidget *parent);
    void AdjustRequired(QSet<QString> &required) override;
    bool MarksByColour() const override { return false; }
    bool OkCloseQuery() override;
    void CheckBeforeSave(QString &errorText) override;
    bool CheckData() override;
};

// Legal entity, version 3 from 01.06.2009: the service place always required, Latin names
// without Cyrillic.
class TfrmDirectoryItemAnketaJ4 final : public TfrmDirectoryItemAnketaJ3
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDirectoryItemAnketaJ4)

public:
    explicit TfrmDirectoryItemAnketaJ4(QWidget *parent = nullptr);
    ~TfrmDirectoryItemAnketaJ4() override;

protected:
    bool CheckData() override;
};

// The date the choosers take as today; the system date unless a test set another.
QDate AnketaToday();
// Sets the choosers' clock (an empty function: the system date again).
void SetAnketaClock(std::function<QDate()> clock);

// The form current on the clock's date for kind 0 (legal) or 1 (individual); null for another
// kind.
std::unique_ptr<TfrmDirectoryItemAnketa> CreateCurrentAnketaForm(int kind);
// The form of a stored version: individuals by date (versions 1 to 3), legal entities by
// version (3 by date). Throws Exception for a version it does not know; null for another kind.
std::unique_ptr<TfrmDirectoryItemAnketa> CreateAnketaForm(int kind, int version);
// The current form of kind over rows' current row, shown modally; a questionnaire that was not
// accepted gives the row back as it was before. True when accepted.
bool EditRowInCurrentAnketa(TDataSet &rows, int kind);
// CreateAnketaForm behind the order pages' interface.
std::unique_ptr<IAnketaForm> MakeAnketaFormAdapter(int kind, int version);

} // namespace tarn
