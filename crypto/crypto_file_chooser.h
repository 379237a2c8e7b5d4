#pragma once

#include <QString>

#include <optional>

namespace tarn {

// The open dialog of the crypto manager's menu forms: starts in the folder last used (setting
// LastDir while it exists, else the program folder) and remembers the chosen file's folder.
// Only on the GUI thread; elsewhere nobody can choose and the answer is nothing.
class TCryptoFileChooser final
{
public:
    // The chosen file, or nothing when cancelled. filter as "Описание (*.a, *.b)|*.a;*.b|...".
    // detached receives whether the signature is to stand apart (the check box shown and
    // checked, or not shown).
    std::optional<QString> Ask(const QString &preset, const QString &filter, bool showSignCheck,
                               bool *detached) const;
};

} // namespace tarn
