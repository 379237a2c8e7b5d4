#pragma once

#include "custom_list.h"

#include <ownerlists/codes/owner_codes.h>
#include <ui/forms/directory_item_base.h>

#include <QDate>
#include <QMap>

#include <functional>
#include <memory>

namespace Ui {
class TfrmPersonRegDoc;
}

namespace tarn {

class TDBCodeEdit;
class TqvtDBDateEdit;

// The editor of one identity or registration document: the panel of an individual's
// documents (dictionary "INDV") or of a legal entity's ("LEGL") over the same row; the mode
// sets the lengths and what is required. Made by the documents list; GUI thread.
class TfrmPersonRegDoc final : public TfrmDirectoryItemBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPersonRegDoc)

public:
    explicit TfrmPersonRegDoc(QWidget *parent = nullptr);
    ~TfrmPersonRegDoc() override;

    QWidget *pIndv() const;
    QWidget *pLegl() const;
    QWidget *pnLeglOrg() const;
    TDBCodeEdit *edIndvDocType() const;
    TDBCodeEdit *edLeglDocType() const;
    QLineEdit *edDocTypeNameIndv() const;
    QLineEdit *edDocNumberIndv() const;
    TqvtDBDateEdit *edDocDateIndv() const;
    QLineEdit *edOrgIndv() const;
    QLineEdit *edPlace() const;
    QLineEdit *edDocNumberLegl() const;
    QLineEdit *edOrgLegl() const;

    // "INDV" or "LEGL"; anything else throws Exception "Не определен тип лица!".
    void SetPersonKind(const QString &kind);
    // "LEGL", "INDV" or empty.
    QString GetPersonKindCode() const;
    void SetMode(TPersonEditMode mode);
    TPersonEditMode Mode() const { return m_mode; }

    void SetupChecks(TDataSet *dataSet) override;
    void SetDataSet(TDataSet *dataSet) override;

    // Today by the program's clock; tests set their own.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

protected:
    bool CheckData() override;
    void FormShow() override;
    void done(int result) override;

private:
    TDBCodeEdit *typeEdit() const;
    QLineEdit *typeNameEdit() const;
    QString dictId() const;
    void typeChanged(TDBCodeEdit *edit);

    std::unique_ptr<Ui::TfrmPersonRegDoc> ui;
    int m_kind = 2; // 0 legal entity, 1 individual, 2 none
    TPersonEditMode m_mode = TPersonEditMode::Ordinary;
};

// The identity and registration documents of a person (rows of person_reg_docs of one
// person_type): at most one for an individual, any number for a legal entity, at least one; a
// legal entity's "OGRN"/"REGN" document checked when CheckForOGRN. GUI thread.
class TfrmPersonRegDocs final : public TfrmCustomList, public IPersonRegDocsFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPersonRegDocs)

public:
    explicit TfrmPersonRegDocs(QWidget *parent = nullptr);
    ~TfrmPersonRegDocs() override;

    void SetDataSet(TDataSet *dataSet) override;
    QString PersonType() const override { return m_personType; }
    void SetPersonType(const QString &personType) override { m_personType = personType; }
    int Mode() const override { return int(m_mode); }
    void SetMode(int mode) override { m_mode = TPersonEditMode(mode); }
    QString PersonKind() const override { return m_personKind; }
    // A change of kind deletes every row (unless there was none yet); "INDV" allows one
    // document, "LEGL" any number; another kind shows "В документе не указан тип лица!".
    void SetPersonKind(const QString &kind) override;
    // Whether the kind may change to kind: never on a read-only list or to the same kind;
    // with rows only when the user agrees to delete them.
    bool ConfirmPersonKindChange(const QString &kind);
    bool ConfirmPersonKindChange() override;
    // Replaces the rows by copies of source's rows with new keys and this list's person type.
    void LoadFromDataSet(TDataSet &source) override;
    // Writes the person type into a row being edited.
    void UpdateData() override;
    bool CheckData() override;

    bool CheckForOGRN = false;

protected:
    void InitNewRow() override;
    void SetupItemForm(TfrmDirectoryItemBase &form) override;
    void ListChanged() override;
    bool CheckRow() override;

private:
    QString typeNameText(const TDataSet &dataSet, int row);
    void setupColumns();

    QString m_personKind;
    QString m_personType;
    TPersonEditMode m_mode = TPersonEditMode::Ordinary;
    // "INDV~code" / "LEGL~code" = name, "~" first when the value's name is the row's own.
    QMap<QString, QString> m_typeNames;
    bool m_typeNamesRead = false;
    QMap<QString, int> m_typeCounts;
};

} // namespace tarn
