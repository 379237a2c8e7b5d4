#pragma once

#include <exchange/mail/mail_profiles.h>

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class TfrmMailProfile;
}

namespace tarn {

// Asks which mail profile to log on to: the profiles' names in a list, the default one
// chosen; OK only while one is chosen, a double click chooses. Owned by its caller; GUI
// thread only.
class TfrmMailProfile final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMailProfile)

public:
    explicit TfrmMailProfile(const QList<TMailProfile> &profiles, QWidget *parent = nullptr);
    ~TfrmMailProfile() override;

    // The name of the chosen profile; none when the user cancelled.
    std::optional<QString> Execute();
    // The name chosen now; empty when none is.
    QString ChosenName() const;

private:
    std::unique_ptr<Ui::TfrmMailProfile> ui;
};

} // namespace tarn
