#pragma once

#include <QDialog>

class QTextBrowser;

namespace tarn {

// The wizard's help page (the resource ":/sorvel/help/sorvel_help.html") in a browser of its
// own: no temporary file, no outside program.
class TWizardHelp final : public QDialog
{
    Q_OBJECT

public:
    explicit TWizardHelp(QWidget *parent = nullptr);

    QTextBrowser *Browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

// Shows the help page modally over parent.
void ShowWizardHelp(QWidget *parent);

} // namespace tarn
