/*
 * Builds the "О программе" dialog of the migration wizard and the version text shown in it. The
 * constructor does all the work: it fills three labels from the program name, the schema version
 * and the version of the running executable, then lays them out beside the application icon. The
 * accessors read those labels back, so the label text is the only copy of each value. A
 * QApplication must exist first, because the executable path and the icon come from it.
 */
#include "wizard_about.h"

#include <foundation/system/file_version.h>
#include <schema/schema.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString WizardVersionText(const std::optional<TFileVersion> &version)
{
    if (!version)
        return u"Версия"_s;
    const QString minor = u".%1"_s.arg(version->minor);
    const QString release =
        version->minor == 0 || version->release == 0 ? QString() : u".%1"_s.arg(version->release);
    return u"Версия %1%2%3 (сборка %4)"_s.arg(QString::number(version->major), minor, release,
                                              QString::number(version->build));
}

TWizarsAbout::TWizarsAbout(QWidget *parent)
    : QDialog(parent)
    , m_programName(new QLabel(u"Мастер миграции данных ТАРН \"Тивер\""_s, this))
    , m_dbVersion(new QLabel(u"Версия базы данных - %1"_s.arg(kSchemaVersion), this))
    , m_version(new QLabel(
          WizardVersionText(GetFileVersion(QCoreApplication::applicationFilePath())), this))
{
    setObjectName(u"TWizarsAbout"_s);
    setWindowTitle(u"О программе"_s);
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    m_programName->setObjectName(u"lbProgramName"_s);
    QFont bold = m_programName->font();
    bold.setBold(true);
    m_programName->setFont(bold);
    m_dbVersion->setObjectName(u"lbDBVersion"_s);
    m_version->setObjectName(u"lbVersion"_s);

    auto *image = new QLabel(this);
    image->setObjectName(u"Img"_s);
    // An application without an icon leaves the image label blank; its minimum size still reserves
    // the 48 by 48 area, so the texts keep their place.
    const QIcon icon = QApplication::windowIcon();
    setWindowIcon(icon);
    if (!icon.isNull())
        image->setPixmap(icon.pixmap(48, 48));
    image->setMinimumSize(48, 48);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_programName);
    texts->addWidget(m_version);
    texts->addWidget(m_dbVersion);
    texts->addStretch();
    auto *head = new QHBoxLayout;
    head->addWidget(image);
    head->addSpacing(8);
    head->addLayout(texts, 1);

    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setObjectName(u"btnOk"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog takes its size from the layout's size hint and cannot be resized, so a longer
    // version line widens it instead of being cut.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TWizarsAbout::ProgramName() const
{
    return m_programName->text();
}

QString TWizarsAbout::DBVersion() const
{
    return m_dbVersion->text();
}

QString TWizarsAbout::Version() const
{
    return m_version->text();
}

} // namespace tarn
