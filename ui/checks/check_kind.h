#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace tarn {

// The kinds of field checks, with their stored byte values.
enum class TCheckKind : quint8 {
    ckRequired = 0,        // must be filled; the control is painted required
    ckLength = 1,          // when filled, exactly Length characters
    ckMustBeEmpty = 2,     // must stay empty; the control is disabled and its field cleared
    ckOptional = 3,        // nothing to check; the control is editable
    ckDigits = 4,          // digits only (empty passes); typing is filtered
    ckInDirectory = 5,     // a lookup code edit's code must be in its directory
    ckRecommended = 6,     // should be filled: a warning
    ckRequiredInBlock = 7, // required once its block is in use (frames make it ckRequired)
};
inline constexpr int checkKindCount = 8;

// The message templates of the field checks, by kind: "%s" stands for the caption (the value,
// then the caption, for ckInDirectory), "%d" for ckLength's length. A run of checks may replace
// one for itself (SetMessage); every syntax-checker run starts from the defaults again.
// GUI thread.
class TErrorMessage final
{
public:
    TErrorMessage() { SetDefaults(); }

    void SetDefaults();
    const QString &Message(TCheckKind kind) const { return m_messages[size_t(kind)]; }
    void SetMessage(TCheckKind kind, const QString &text) { m_messages[size_t(kind)] = text; }

private:
    std::array<QString, checkKindCount> m_messages;
};

// The program's templates.
TErrorMessage &ErrorMessages();

// Fills a template's "%s" and "%d" placeholders with args in order, in one pass, so a value
// that itself holds "%s" or "%1" shows as typed; "%%" is one "%". A placeholder without an
// argument is left as it stands.
QString FormatCheckMessage(const QString &pattern, const QStringList &args);

} // namespace tarn
