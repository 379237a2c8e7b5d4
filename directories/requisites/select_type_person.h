#pragma once

#include <QDialog>

#include <memory>

class QAbstractButton;

namespace Ui {
class TDialogSelectTypePerson;
}

namespace tarn {

// The person type the user gives a row of a requisites file that names none.
enum class TPersonTypeChoice { Cancel, Individual, Legal };

// The fixed question "Выбор типа лица": the message above, the two person types to choose from,
// "Принять" enabled once one is chosen, "Отмена" (and Esc) cancelling. Owned by its caller;
// GUI thread only.
class TDialogSelectTypePerson final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDialogSelectTypePerson)

public:
    explicit TDialogSelectTypePerson(QWidget *parent = nullptr);
    ~TDialogSelectTypePerson() override;

    void SetMessage(const QString &text);
    // The type chosen; Cancel while none is.
    TPersonTypeChoice Choice() const;

private:
    void rgTypePersonClick();

    std::unique_ptr<Ui::TDialogSelectTypePerson> ui;
};

// Shows TDialogSelectTypePerson with message over the active window; the answer, Cancel when
// the dialog was not accepted. GUI thread only.
TPersonTypeChoice SelectPersonType(const QString &message);

} // namespace tarn
