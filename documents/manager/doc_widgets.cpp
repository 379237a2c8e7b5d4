/*
 * Keeps the single installed IDocWidgets and hands it to callers through DocWidgets, which falls
 * back to an object whose calls all throw when none is installed. Callers therefore need no null
 * check.
 */
#include "doc_widgets.h"

#include <platform/core/exceptions.h>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

class TRefusingDocWidgets final : public IDocWidgets
{
public:
    void ClearPreview(QWidget &) override { refuse(); }
    void EmbedHtmlPreview(QWidget &, const QString &, const QString &) override { refuse(); }
    void EmbedBodyOffer(QWidget &, const QString &, std::function<void()>) override { refuse(); }
    std::optional<QString> AskSignTextFile(const QString &, const QString &) override
    {
        refuse();
    }
    void EmbedReportPreview(QWidget &, const QString &, const QString &, const QString &) override
    {
        refuse();
    }
    std::optional<QString> AskSaveFile(const QString &, const QString &, const QStringList &,
                                       const QString &, int *) override
    {
        refuse();
    }
    std::optional<QString> AskFolder(const QString &, const QString &) override { refuse(); }
    std::optional<std::pair<QString, int>> AskTransformation(const QString &) override
    {
        refuse();
    }

private:
    // Being noreturn lets the overrides with a result end in this call without a return statement.
    [[noreturn]] static void refuse() { throw Exception(u"Окна документов не подключены"_s); }
};

} // namespace

// A function-local static is built on first use, so installing works even during static
// initialisation.
static std::unique_ptr<IDocWidgets> &installedDocWidgets()
{
    static std::unique_ptr<IDocWidgets> widgets;
    return widgets;
}

std::unique_ptr<IDocWidgets> SetDocWidgets(std::unique_ptr<IDocWidgets> widgets)
{
    // Ownership of the previous object passes to the caller; references obtained earlier from
    // DocWidgets dangle once it is destroyed.
    return std::exchange(installedDocWidgets(), std::move(widgets));
}

IDocWidgets &DocWidgets()
{
    if (IDocWidgets *widgets = installedDocWidgets().get())
        return *widgets;
    static TRefusingDocWidgets refusing;
    return refusing;
}

} // namespace tarn
