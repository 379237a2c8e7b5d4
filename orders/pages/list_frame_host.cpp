/*
 * Places a directory list frame into a host widget. Both public functions hand their factory to
 * one template, which adds either the made frame or a substitute label to the host's layout, so
 * callers must expect null.
 */
#include "list_frame_host.h"

#include <ui/forms/directory_services.h>

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QLayout &listHostLayout(QWidget &host)
{
    // A widget holds one layout, so an existing one is reused.
    if (!host.layout())
        new QVBoxLayout(&host);
    return *host.layout();
}

// The frame's widget in host, or the line that stands for a list this build lacks.
template <class TFrame, class TFactory>
static std::unique_ptr<TFrame> placeListFrame(QWidget &host, const TFactory &create)
{
    QLayout &layout = listHostLayout(host);
    // An unset factory and one that returns null end the same way, with the label.
    std::unique_ptr<TFrame> frame = create ? create(&host) : nullptr;
    if (frame) {
        layout.addWidget(frame->Widget());
        return frame;
    }
    auto *missing = new QLabel(u"Список недоступен в этой сборке программы"_s, &host);
    missing->setObjectName(u"lbListMissing"_s);
    layout.addWidget(missing);
    return nullptr;
}

std::unique_ptr<IListFrame> CreateListFrameIn(QWidget &host)
{
    return placeListFrame<IListFrame>(host, DirectoryServices().CreateListFrame);
}

std::unique_ptr<IPersonRegDocsFrame> CreatePersonRegDocsFrameIn(QWidget &host)
{
    return placeListFrame<IPersonRegDocsFrame>(host, DirectoryServices().CreatePersonRegDocsFrame);
}

} // namespace tarn
